#include "dvrsim/AudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dvrsim {

namespace {

// Runs one libavcodec audio encoder over mono 16-bit samples in frames of
// its frame size and appends every packet.
bool encodeWith(const char* name, int rate, int bitRate, int blockSize,
                const std::vector<int16_t>& samples, std::vector<uint8_t>* out,
                std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        *error = std::string("libavcodec has no ") + name + " encoder";
        return false;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = c && frame && packet;
    if (ok) {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = rate;
        c->bit_rate = bitRate;
        av_channel_layout_default(&c->ch_layout, 1);
        if (blockSize > 0) av_opt_set_int(c->priv_data, "block_size", blockSize, 0);
        ok = avcodec_open2(c, codec, nullptr) >= 0 && c->frame_size > 0;
        if (!ok) *error = std::string("cannot open the ") + name + " encoder";
    } else {
        *error = "out of memory";
    }
    size_t pos = 0;
    auto drain = [&]() {
        while (true) {
            const int rc = avcodec_receive_packet(c, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            out->insert(out->end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    while (ok && pos < samples.size()) {
        const size_t n = std::min(samples.size() - pos, size_t(c->frame_size));
        // A short last frame is padded with silence when the coder takes only
        // whole frames; callers keep only the bytes of their own samples.
        const bool smallLast = (codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME |
                                                       AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        frame->nb_samples = smallLast ? int(n) : c->frame_size;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = rate;
        av_channel_layout_default(&frame->ch_layout, 1);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok) break;
        std::memset(frame->data[0], 0, size_t(frame->nb_samples) * sizeof(int16_t));
        std::memcpy(frame->data[0], &samples[pos], n * sizeof(int16_t));
        ok = avcodec_send_frame(c, frame) >= 0 && drain();
        av_frame_unref(frame);
        pos += n;
    }
    if (ok) ok = avcodec_send_frame(c, nullptr) >= 0 && drain();
    if (!ok && error->empty()) *error = std::string(name) + " encoding failed";
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return ok;
}

}  // namespace

std::vector<int16_t> toneSamples(double hertz, int rate, size_t samples, int amplitude) {
    std::vector<int16_t> out(samples);
    const double step = 2.0 * M_PI * hertz / rate;
    for (size_t i = 0; i < samples; ++i)
        out[i] = int16_t(std::lround(amplitude * std::sin(step * double(i))));
    return out;
}

double loopedToneFrequency(double hertz, int rate, size_t samples) {
    const double cycles = std::max(1.0, std::round(hertz * double(samples) / rate));
    return cycles * rate / double(samples);
}

bool encodeG726(const std::vector<int16_t>& samples, std::vector<uint8_t>* out,
                std::string* error) {
    if (samples.size() % 8 != 0) {
        *error = "G.726 sample counts here are multiples of 8";
        return false;
    }
    // The coder is told 8000 samples per second at 24 kbit/s, which selects
    // 3-bit codes; the samples may come at any rate.
    std::vector<uint8_t> coded;
    if (!encodeWith("g726le", 8000, 24000, 0, samples, &coded, error)) return false;
    const size_t want = samples.size() * 3 / 8;
    if (coded.size() < want) {
        *error = "the G.726 coder gave too few bytes";
        return false;
    }
    out->insert(out->end(), coded.begin(), coded.begin() + long(want));
    return true;
}

int imaSamplesPerBlock(int blockSize) {
    return (blockSize - 4) * 2 + 1;
}

namespace {

// The IMA ADPCM step sizes and index changes.
constexpr int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One 4-bit code for `sample`, moving the predictor and step index as the
// decoder will.
uint8_t imaCode(int sample, int* predictor, int* index) {
    int step = kImaSteps[*index];
    int diff = sample - *predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int delta = step >> 3;
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    step >>= 1;
    if (diff >= step) {
        code |= 2;
        diff -= step;
        delta += step;
    }
    step >>= 1;
    if (diff >= step) {
        code |= 1;
        delta += step;
    }
    *predictor += (code & 8) ? -delta : delta;
    *predictor = std::clamp(*predictor, -32768, 32767);
    *index = std::clamp(*index + kImaIndexChange[code & 7], 0, 88);
    return code;
}

}  // namespace

// The recorders' blocks are small (16 bytes: 25 samples), below what
// libavcodec's encoder makes, so the simulator codes them itself: each block
// starts with its first sample as the predictor, the step index and a zero
// byte, then two codes per byte, the earlier sample in the low nibble.
bool encodeImaBlocks(const std::vector<int16_t>& samples, int blockSize, std::vector<uint8_t>* out,
                     std::string* error) {
    if (blockSize < 5) {
        *error = "IMA ADPCM blocks hold at least 5 bytes";
        return false;
    }
    const size_t perBlock = size_t(imaSamplesPerBlock(blockSize));
    if (samples.empty() || samples.size() % perBlock != 0) {
        *error = "IMA ADPCM sample counts here are whole blocks";
        return false;
    }
    int index = 0;
    for (size_t at = 0; at < samples.size(); at += perBlock) {
        int predictor = samples[at];
        out->push_back(uint8_t(predictor & 0xFF));
        out->push_back(uint8_t((predictor >> 8) & 0xFF));
        out->push_back(uint8_t(index));
        out->push_back(0);
        for (size_t i = 1; i < perBlock; i += 2) {
            const uint8_t low = imaCode(samples[at + i], &predictor, &index);
            const uint8_t high = imaCode(samples[at + i + 1], &predictor, &index);
            out->push_back(uint8_t(low | high << 4));
        }
    }
    return true;
}

}  // namespace dvrsim
