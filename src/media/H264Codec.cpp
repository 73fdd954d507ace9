/*
 * Decodes H.264 access units into a caller's BGR or BGRA picture and IMA ADPCM blocks into 16-bit
 * samples, using libavcodec and libswscale. initialize must succeed before Decode, which copies
 * the data to a padded buffer, sends it to the decoder, keeps the newest picture and has convert
 * scale it. Sound needs no such call: DecodeAudio opens its decoder on first use. The two decoders
 * are separate but share packet_, so calls on one object must not overlap. Stuffing uses none of
 * this state and just rewrites the front of a stream.
 */
#include "media/H264Codec.h"

#include <climits>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "media/PayloadLayout.h"

namespace {

constexpr int kMaxPictureSide = 4096;

AVPixelFormat outputFormat(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 24:
            return AV_PIX_FMT_BGR24;
        case 32:
            return AV_PIX_FMT_BGRA;
        default:
            return AV_PIX_FMT_NONE;
    }
}

// Blends every row with the next one, in place (the last row stays).
void blendRows(uint8_t* picture, int rowBytes, int pitch, int height) {
    // Working downwards lets each row blend with a neighbour that is still unchanged. The average
    // rounds up: 10 and 13 give (10 + 13 + 1) >> 1 = 12. Padding between rowBytes and pitch is
    // left alone.
    for (int y = 0; y + 1 < height; ++y) {
        uint8_t* a = picture + size_t(y) * size_t(pitch);
        const uint8_t* b = a + pitch;
        for (int x = 0; x < rowBytes; ++x)
            a[x] = uint8_t((a[x] + b[x] + 1) >> 1);
    }
}

// Position of the first 00 00 01 in [p, p + n), or n.
size_t findStartCode(const uint8_t* p, size_t n) {
    // Testing i + 2 < n rather than i < n - 2 keeps inputs shorter than three bytes from wrapping
    // the unsigned length.
    for (size_t i = 0; i + 2 < n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) return i;
    return n;
}

}  // namespace

H264Codec::H264Codec() = default;

H264Codec::~H264Codec() {
    closeVideo();
    av_buffer_unref(&input_);
    avcodec_free_context(&audio_);
    av_frame_free(&audioFrame_);
    av_packet_free(&packet_);
}

// Leaves packet_, input_ and the audio decoder in place, so initialize can run again without
// disturbing sound. sws_ is cleared by hand because sws_freeContext takes the pointer by value,
// unlike the other calls.
void H264Codec::closeVideo() {
    avcodec_free_context(&video_);
    av_frame_free(&frame_);
    av_frame_free(&received_);
    sws_freeContext(sws_);
    sws_ = nullptr;
}

// Drops the old decoder before checking the arguments, so after any failure video_ is null and
// Decode returns null. The pitch must hold a full row: 352 pixels at 24 bits need at least 1056
// bytes.
bool H264Codec::initialize(int width, int height, int bitsPerPixel, int pitch) {
    closeVideo();
    ++initializeCount_;
    AVPixelFormat format = outputFormat(bitsPerPixel);
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        format == AV_PIX_FMT_NONE || int64_t(pitch) < int64_t(width) * (bitsPerPixel / 8)) {
        printf("H264Codec::initialize unsupported width:%d height:%d bpp:%d pitch:%d\n", width,
               height, bitsPerPixel, pitch);
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return false;
    video_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    received_ = av_frame_alloc();
    if (!packet_) packet_ = av_packet_alloc();
    if (!video_ || !frame_ || !received_ || !packet_) {
        closeVideo();
        return false;
    }
    // One context per pane, decoding on the delivering thread: no worker
    // threads of its own, and every picture out as soon as it is decoded.
    video_->thread_count = 1;
    video_->thread_type = 0;
    video_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(video_, codec, nullptr) < 0) {
        printf("H264Codec::initialize avcodec_open2 failed\n");
        closeVideo();
        return false;
    }
    bitsPerPixel_ = bitsPerPixel;
    pitch_ = pitch;
    return true;
}

// The returned frame belongs to this object: it is replaced when a later call yields a picture and
// freed by closeVideo. Null also covers input that gave no picture yet and a picture that convert
// could not deliver; in the latter case the decoder has still advanced.
const AVFrame* H264Codec::Decode(VENDOR vendor, const uint8_t* data, size_t length, int width,
                                 int height, uint8_t* picture, size_t capacity, bool deinterlace) {
    if (!video_ || !data) return nullptr;
    switch (vendor) {
        case VENDOR::kRecorder:
            if (length <= media::kRecorderPrefixSize) return nullptr;
            data += media::kRecorderPrefixSize;
            length -= media::kRecorderPrefixSize;
            break;
        case VENDOR::kSlices:
            if (length == 0) return nullptr;
            break;
        default:
            return nullptr;
    }
    // Packet sizes are int, so the length plus its padding has to stay within INT_MAX.
    if (length > size_t(INT_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return nullptr;
    // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end
    // of a packet, so the access unit goes to it in a padded, reference-counted
    // buffer that is reused once the decoder has let go of it.
    const size_t needed = length + AV_INPUT_BUFFER_PADDING_SIZE;
    // A buffer is writable only while this is its sole reference. If the decoder still holds the
    // last packet, a new buffer is made rather than overwriting data in use.
    if (!input_ || size_t(input_->size) < needed || !av_buffer_is_writable(input_)) {
        av_buffer_unref(&input_);
        input_ = av_buffer_alloc(needed);
        if (!input_) return nullptr;
    }
    std::memcpy(input_->data, data, length);
    std::memset(input_->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet_->buf = av_buffer_ref(input_);
    if (!packet_->buf) return nullptr;
    packet_->data = input_->data;
    packet_->size = int(length);

    int rc = avcodec_send_packet(video_, packet_);
    av_packet_unref(packet_);
    // Damaged data is not treated as fatal here, because the decoder may still have a picture to
    // give.
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) return nullptr;
    bool got = false;
    // Drains the decoder and keeps just the last picture. frame_ is released before the move
    // because av_frame_move_ref overwrites its target without freeing what it held.
    while (avcodec_receive_frame(video_, received_) == 0) {
        av_frame_unref(frame_);
        av_frame_move_ref(frame_, received_);
        got = true;
    }
    if (!got) return nullptr;
    if (!convert(frame_, width, height, picture, capacity, deinterlace)) return nullptr;
    return frame_;
}

// Checks the whole target before anything is written: 240 rows at a pitch of 1056 need a capacity
// of 253440 bytes. The sums are done in 64 bits so that large values cannot overflow int.
bool H264Codec::convert(const AVFrame* frame, int width, int height, uint8_t* picture,
                        size_t capacity, bool deinterlace) {
    const int bytesPerPixel = bitsPerPixel_ / 8;
    if (!picture || width <= 0 || height <= 0 || width > kMaxPictureSide ||
        height > kMaxPictureSide || int64_t(width) * bytesPerPixel > pitch_ ||
        uint64_t(pitch_) * uint64_t(height) > capacity) {
        printf("H264Codec::Decode picture %dx%d does not fit pitch:%d capacity:%zu\n", width,
               height, pitch_, capacity);
        return false;
    }
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return false;
    // Reuses the scaler while sizes and formats stay the same and replaces it when the stream or
    // the target size changes.
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format),
                                width, height, outputFormat(bitsPerPixel_), SWS_BILINEAR, nullptr,
                                nullptr, nullptr);
    if (!sws_) return false;
    uint8_t* dst[4] = {picture, nullptr, nullptr, nullptr};
    int dstStride[4] = {pitch_, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) != height)
        return false;
    // Blending comes after scaling, so it mixes rows of the output picture, not the decoded fields
    // themselves.
    if (deinterlace) blendRows(picture, width * bytesPerPixel, pitch_, height);
    return true;
}

// Copies from the first start code on, drops what precedes it and returns the bytes written, or -1
// if there is no start code or no room. The input 00 00 01 65 becomes 00 00 00 01 65 and gives 5;
// input that already has the four-byte form is copied unchanged.
int H264Codec::Stuffing(uint8_t* out, size_t capacity, const uint8_t* in, bool keyFrame,
                        size_t length) const {
    (void)keyFrame;  // key frames carry their parameter sets already
    if (!in || !out) return -1;
    size_t start = findStartCode(in, length);
    if (start >= length) return -1;
    // A three-byte start code gets a leading zero byte; a four-byte one
    // (00 00 00 01) is found one byte in and keeps its zero.
    bool widen = start == 0 || in[start - 1] != 0;
    size_t from = widen ? start : start - 1;
    uint64_t total = uint64_t(length - from) + (widen ? 1 : 0);
    if (total > capacity || total > uint64_t(INT_MAX)) return -1;
    size_t pos = 0;
    if (widen) out[pos++] = 0;
    std::memcpy(out + pos, in + from, length - from);
    return int(total);
}

// Opens the decoder once and keeps it for later calls. The channel layout, rate, block size and
// bit depth are set before avcodec_open2 because the ADPCM blocks are sent bare, without a
// container to describe them.
bool H264Codec::openAudio() {
    if (audio_) return true;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    if (!codec) return false;
    audio_ = avcodec_alloc_context3(codec);
    if (!audioFrame_) audioFrame_ = av_frame_alloc();
    if (!packet_) packet_ = av_packet_alloc();
    if (!audio_ || !audioFrame_ || !packet_) {
        avcodec_free_context(&audio_);
        return false;
    }
    av_channel_layout_default(&audio_->ch_layout, 1);
    audio_->sample_rate = 8000;
    audio_->block_align = int(kAudioBlockSize);
    audio_->bits_per_coded_sample = 4;
    if (avcodec_open2(audio_, codec, nullptr) < 0) {
        printf("H264Codec::DecodeAudio avcodec_open2 failed\n");
        avcodec_free_context(&audio_);
        return false;
    }
    return true;
}

// Returns the bytes written, counting whole blocks only: a partial block at the end is ignored,
// and so are blocks whose full output would not fit in capacity.
int H264Codec::DecodeAudio(const uint8_t* in, size_t length, uint8_t* out, size_t capacity) {
    if (!in || !out) return 0;
    const size_t blockBytes = kSamplesPerAudioBlock * 2;
    size_t blocks = length / kAudioBlockSize;
    if (blocks > capacity / blockBytes) blocks = capacity / blockBytes;
    if (blocks > size_t(INT_MAX) / blockBytes) blocks = size_t(INT_MAX) / blockBytes;
    if (blocks == 0 || !openAudio()) return 0;

    uint8_t block[kAudioBlockSize + AV_INPUT_BUFFER_PADDING_SIZE] = {};
    size_t written = 0;
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(block, in + b * kAudioBlockSize, kAudioBlockSize);
        // This packet has no reference-counted buffer, so libavcodec makes its own copy and the
        // local block can be refilled on the next turn.
        packet_->data = block;
        packet_->size = int(kAudioBlockSize);
        int rc = avcodec_send_packet(audio_, packet_);
        av_packet_unref(packet_);
        // A block that the decoder refuses adds no samples, and the following ones close up behind
        // it.
        if (rc < 0) continue;
        while (avcodec_receive_frame(audio_, audioFrame_) == 0) {
            // Mono: plane 0 holds the samples whether the format is planar or not.
            size_t bytes = size_t(audioFrame_->nb_samples) * 2;
            if (audioFrame_->format != AV_SAMPLE_FMT_S16 &&
                audioFrame_->format != AV_SAMPLE_FMT_S16P)
                bytes = 0;
            // Clamps to the space left, rounded down to whole 16-bit samples: 7 free bytes take 6.
            if (bytes > capacity - written) bytes = (capacity - written) / 2 * 2;
            std::memcpy(out + written, audioFrame_->data[0], bytes);
            written += bytes;
            av_frame_unref(audioFrame_);
        }
    }
    return int(written);
}
