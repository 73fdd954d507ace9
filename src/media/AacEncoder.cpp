/*
 * Turns 16-bit PCM into queued float samples, through a resampler where the rate needs one, cuts
 * the queue into encoder-sized frames and hands each coded packet to a callback. Both encode and
 * finish fill pending_; sendFrame takes one frame from its front, and drain then collects whatever
 * packets the codec has ready. The order is open, any number of encode calls, then finish once.
 * Coding more after finish needs a new open, because the codec has been told that its input ended.
 */
#include "media/AacEncoder.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace media {

namespace {

// The sampling rates AAC has a table entry for, highest first.
constexpr int kStandardRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};

int standardRateFor(int rate) {
    int best = kStandardRates[0];
    // The rates run downwards, so the last match is the lowest one not under the request: 7907
    // still matches 8000 but not 7350, which gives 8000.
    for (int r : kStandardRates)
        if (r >= rate) best = r;
    return best;
}

}  // namespace

AacEncoder::AacEncoder() = default;

AacEncoder::~AacEncoder() {
    close();
}

bool AacEncoder::open(int inputRate) {
    // Closing first lets an open encoder be opened again, and means that even a rejected rate
    // leaves it closed.
    close();
    if (inputRate <= 0 || inputRate > 96000) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        printf("AacEncoder::open no AAC encoder\n");
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        close();
        return false;
    }
    inputRate_ = inputRate;
    outputRate_ = standardRateFor(inputRate);
    context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context_->sample_rate = outputRate_;
    av_channel_layout_default(&context_->ch_layout, 1);
    context_->bit_rate = outputRate_ >= 16000 ? 48000 : 24000;
    context_->time_base = AVRational{1, outputRate_};
    // The container keeps the AudioSpecificConfig in its sample entry.
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Flags and rates must be set before this call. It also fills in frame_size, which the frame
    // buffer below is sized from.
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        printf("AacEncoder::open avcodec_open2 failed rate:%d\n", outputRate_);
        close();
        return false;
    }
    if (outputRate_ != inputRate_) {
        AVChannelLayout mono;
        av_channel_layout_default(&mono, 1);
        // The output is packed float. With one channel that has the same layout as the encoder's
        // planar float, so sendFrame can copy it straight into plane 0.
        if (swr_alloc_set_opts2(&resampler_, &mono, AV_SAMPLE_FMT_FLT, outputRate_, &mono,
                                AV_SAMPLE_FMT_S16, inputRate_, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0) {
            printf("AacEncoder::open resampler %d -> %d failed\n", inputRate_, outputRate_);
            close();
            return false;
        }
    }
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = outputRate_;
    av_channel_layout_default(&frame_->ch_layout, 1);
    frame_->nb_samples = context_->frame_size;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        close();
        return false;
    }
    pending_.clear();
    nextPts_ = 0;
    return true;
}

bool AacEncoder::copyParameters(AVCodecParameters* parameters) const {
    return context_ && avcodec_parameters_from_context(parameters, context_) >= 0;
}

int AacEncoder::primingSamples() const {
    return context_ ? context_->initial_padding : 0;
}

bool AacEncoder::encode(const int16_t* samples, size_t count, const PacketHandler& handler) {
    if (!context_) return false;
    if (count == 0) return true;
    if (resampler_) {
        const int in = count > size_t(1) << 24 ? 1 << 24 : int(count);
        // An upper bound that counts samples held inside the resampler; pending_ grows by it, then
        // shrinks to what was really made.
        const int room = swr_get_out_samples(resampler_, in);
        if (room < 0) return false;
        const size_t at = pending_.size();
        pending_.resize(at + size_t(room));
        uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(samples);
        const int made = swr_convert(resampler_, &out, room, &source, in);
        if (made < 0) return false;
        pending_.resize(at + size_t(made));
    } else {
        // Scales to the range from -1.0 to just under 1.0: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        for (size_t i = 0; i < count; ++i)
            pending_.push_back(float(samples[i]) / 32768.0f);
    }
    // Only whole frames go out here, so no padding lands mid-stream: with frames of 1024, 2500
    // queued samples give two frames and leave 452 for the next call.
    while (pending_.size() >= size_t(context_->frame_size))
        if (!sendFrame(handler)) return false;
    return true;
}

bool AacEncoder::sendFrame(const PacketHandler& handler) {
    // The codec may still hold a reference to the buffer of the previous frame; writing into it
    // without this could change samples not yet coded.
    if (av_frame_make_writable(frame_) < 0) return false;
    const size_t n = size_t(context_->frame_size);
    const size_t take = pending_.size() < n ? pending_.size() : n;
    float* plane = reinterpret_cast<float*>(frame_->data[0]);
    std::memcpy(plane, pending_.data(), take * sizeof(float));
    // Reached from finish only: 452 remaining samples are followed by 572 zeros.
    if (take < n) std::memset(plane + take, 0, (n - take) * sizeof(float));
    pending_.erase(pending_.begin(), pending_.begin() + long(take));
    frame_->pts = nextPts_;
    // Advances by the full frame even when part of it is padding, so the stamps run 0, 1024, 2048.
    nextPts_ += int64_t(n);
    if (avcodec_send_frame(context_, frame_) < 0) return false;
    return drain(handler);
}

bool AacEncoder::drain(const PacketHandler& handler) {
    for (;;) {
        const int r = avcodec_receive_packet(context_, packet_);
        // Both are normal ends: the codec wants more input, or it has given its last packet after
        // the flush.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        const bool taken = handler(packet_->data, size_t(packet_->size), packet_->pts,
                                   packet_->duration > 0 ? packet_->duration : context_->frame_size);
        // Released before the result is checked, so a refused packet is freed too.
        av_packet_unref(packet_);
        if (!taken) return false;
    }
}

bool AacEncoder::finish(const PacketHandler& handler) {
    if (!context_) return true;
    bool ok = true;
    if (resampler_) {
        // What the resampler still holds.
        const int room = swr_get_out_samples(resampler_, 0);
        if (room > 0) {
            const size_t at = pending_.size();
            pending_.resize(at + size_t(room));
            uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
            const int made = swr_convert(resampler_, &out, room, nullptr, 0);
            pending_.resize(at + size_t(made > 0 ? made : 0));
        }
    }
    while (ok && !pending_.empty())
        ok = sendFrame(handler);
    // A null frame tells the codec that no more input follows, which makes it release the packets
    // it was holding back.
    if (avcodec_send_frame(context_, nullptr) < 0) return false;
    return drain(handler) && ok;
}

void AacEncoder::close() {
    // These free functions accept null and reset the pointer, so close works on a half-built
    // encoder and can be repeated. A null context_ is what marks the encoder as closed.
    avcodec_free_context(&context_);
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    pending_.clear();
    nextPts_ = 0;
    inputRate_ = outputRate_ = 0;
}

}  // namespace media
