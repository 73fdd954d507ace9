#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvrsim/Picture.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace dvrsim {

// One encoded access unit: Annex B NAL units as the encoder gave them.
struct EncodedFrame {
    bool key = false;
    std::vector<uint8_t> data;
};

// H.264 from libx264 through libavcodec, set for low latency: Baseline, CAVLC,
// no B frames, one reference frame, one slice per picture, one key frame every
// keyInterval pictures with the parameter sets in front of it. It also codes
// what the client's own coding-5 parameter sets fix (chroma QP offset 2,
// constrained intra prediction, default deblocking), so that the same pictures
// serve codings 0, 2 and 5.
class H264Encoder {
  public:
    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    bool open(int width, int height, double framesPerSecond, int keyInterval, std::string* error);
    // Encodes one picture; what comes out is appended to *out.
    bool encode(const Picture& picture, std::vector<EncodedFrame>* out, std::string* error);
    // Drains the encoder.
    bool finish(std::vector<EncodedFrame>* out, std::string* error);

  private:
    bool drain(std::vector<EncodedFrame>* out, std::string* error);
    void close();

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int64_t pts_ = 0;
};

}  // namespace dvrsim
