#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/CDataHdr.h"
#include "media/H264Codec.h"

namespace media {

// What a recording file keeps of one frame, made without decoding it (clip
// exports): the access unit as the frame path hands it to a RecorderSink (for
// codings 0 and 2 from its first start code on, that start code widened to
// four bytes; for coding 5 the slice data with the parameter sets of the
// picture size in front of key frames) and the frame's sound part.
class RecordedFrame {
  public:
    // False (a diagnostic line printed) for a payload the frame path would
    // refuse, a coding other than 0, 2 and 5, or a coding-0/2 unit without a
    // start code. For coding 5 key frames the parameter sets are written into
    // the payload's picture header area, as the frame path does.
    bool prepare(uint16_t coding, const CDataHdr& hdr, uint8_t* payload, size_t length);

    const uint8_t* video() const { return video_; }
    size_t videoLength() const { return videoLength_; }
    const uint8_t* audio() const { return audio_; }
    size_t audioLength() const { return audioLength_; }

  private:
    H264Codec stuffing_;  // only its Stuffing is used
    std::vector<uint8_t> scratch_;
    const uint8_t* video_ = nullptr;
    size_t videoLength_ = 0;
    const uint8_t* audio_ = nullptr;
    size_t audioLength_ = 0;
};

}  // namespace media
