/*
 * Wraps one libx264 encoder that takes planar 4:2:0 pictures and returns compressed access units.
 * open() must succeed first; encode() then copies a picture into the reused frame, sends it and
 * collects through drain() whatever packets are ready. finish() flushes the rest at the end of the
 * stream. Functions that can fail return false and put the reason in *error.
 */
#include "dvrsim/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>

namespace dvrsim {

namespace {

std::string avText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

H264Encoder::~H264Encoder() {
    close();
}

void H264Encoder::close() {
    // The three free functions accept null and reset the pointer to null, so close() may run
    // before open() and more than once.
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool H264Encoder::open(int width, int height, double framesPerSecond, int keyInterval,
                       std::string* error) {
    // A second open() starts from nothing: the old context, frame and packet go first.
    close();
    av_log_set_level(AV_LOG_ERROR);  // the coders' progress lines are not wanted
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = "libavcodec has no libx264 encoder";
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        *error = "out of memory";
        return false;
    }
    // Frame rates are multiples of 1/16 frame per second (1.5625 = 25/16).
    const int rate = int(std::lround(framesPerSecond * 16));
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time base is the length of one picture, so pts can simply count pictures. At 25 frames
    // per second rate is 400 and the time base 16/400 = 1/25 s; at 1.5625 it is 16/25 s.
    context_->time_base = AVRational{16, rate};
    context_->framerate = AVRational{rate, 16};
    context_->gop_size = keyInterval;
    context_->keyint_min = keyInterval;
    // Without B frames the pictures are coded in display order, and none waits for a later one.
    context_->max_b_frames = 0;
    context_->refs = 1;
    context_->thread_count = 1;
    av_opt_set(context_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context_->priv_data, "profile", "baseline", 0);
    av_opt_set(context_->priv_data, "crf", "23", 0);
    // scenecut=0 keeps scene changes from adding key frames, so the key interval holds.
    // repeat-headers=1 puts the parameter sets into the stream at key frames, where a client
    // joining late can find them.
    const std::string params = "keyint=" + std::to_string(keyInterval) +
                               ":min-keyint=" + std::to_string(keyInterval) +
                               ":scenecut=0:bframes=0:ref=1:cabac=0:weightp=0:8x8dct=0"
                               ":deblock=0,0:psy=0:chroma-qp-offset=2:constrained-intra=1"
                               ":threads=1:sliced-threads=0:slices=1:aud=0:repeat-headers=1"
                               ":rc-lookahead=0:sync-lookahead=0"
                               // x264 leaves the deblocking filter out of slices
                               // coded at QP 15 or less (still pictures), which
                               // the coding-5 parameter sets cannot express.
                               ":qpmin=16";
    av_opt_set(context_->priv_data, "x264-params", params.c_str(), 0);
    const int rc = avcodec_open2(context_, codec, nullptr);
    if (rc < 0) {
        *error = "cannot open libx264: " + avText(rc);
        return false;
    }
    // av_frame_get_buffer() works out the plane sizes from these three fields, so they must be set
    // before it.
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    pts_ = 0;
    return true;
}

bool H264Encoder::encode(const Picture& picture, std::vector<EncodedFrame>* out,
                         std::string* error) {
    if (!context_) {
        *error = "the encoder is not open";
        return false;
    }
    // The encoder may still hold a reference to the buffer of the previous picture. In that case
    // the frame gets a buffer of its own, and the copy below does not overwrite data in use.
    if (av_frame_make_writable(frame_) < 0) {
        *error = "out of memory";
        return false;
    }
    // The picture must have the size given to open(): the copies go by the picture's size, while
    // the frame was allocated for the encoder's.
    const int w = picture.width, h = picture.height;
    // Copied row by row, because linesize may be larger than the width for alignment. For 352x240
    // that is 240 luma rows of 352 bytes, then 120 rows of 176 for each chroma plane.
    for (int row = 0; row < h; ++row)
        std::memcpy(frame_->data[0] + row * frame_->linesize[0], &picture.y[size_t(row * w)],
                    size_t(w));
    for (int row = 0; row < h / 2; ++row) {
        std::memcpy(frame_->data[1] + row * frame_->linesize[1], &picture.u[size_t(row * (w / 2))],
                    size_t(w / 2));
        std::memcpy(frame_->data[2] + row * frame_->linesize[2], &picture.v[size_t(row * (w / 2))],
                    size_t(w / 2));
    }
    frame_->pts = pts_++;
    const int rc = avcodec_send_frame(context_, frame_);
    if (rc < 0) {
        *error = "encoding failed: " + avText(rc);
        return false;
    }
    return drain(out, error);
}

bool H264Encoder::finish(std::vector<EncodedFrame>* out, std::string* error) {
    if (!context_) return true;
    // A null frame tells the encoder that no more input comes. AVERROR_EOF means it was told
    // before, so a second finish() is harmless; encode() fails from here until open() is called
    // again.
    const int rc = avcodec_send_frame(context_, nullptr);
    if (rc < 0 && rc != AVERROR_EOF) {
        *error = "encoding failed: " + avText(rc);
        return false;
    }
    return drain(out, error);
}

bool H264Encoder::drain(std::vector<EncodedFrame>* out, std::string* error) {
    while (true) {
        const int rc = avcodec_receive_packet(context_, packet_);
        // Both are normal ends: EAGAIN when the encoder needs another picture, EOF when it is
        // fully flushed.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            *error = "encoding failed: " + avText(rc);
            return false;
        }
        EncodedFrame f;
        f.key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        // The bytes are copied because the packet is released below and used again for the next
        // one.
        f.data.assign(packet_->data, packet_->data + packet_->size);
        out->push_back(std::move(f));
        av_packet_unref(packet_);
    }
}

}  // namespace dvrsim
