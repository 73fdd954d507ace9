#pragma once

#include <cstddef>
#include <cstdint>

#include "media/CDataHdr.h"

namespace media {

// Receives the frames of the pane being recorded to an AVI file.
//
// Every call comes on the delivering thread with the pane's lock held. The
// sink guards its writer with a lock of its own, taken after the pane's lock
// (so that AVI start and stop, which hold the decode lock and then the pane's
// lock, never see a frame half written), and never takes the decode lock.
class RecorderSink {
  public:
    virtual ~RecorderSink() = default;

    // True when frames of this pane and channel go to the file.
    virtual bool isRecording(int paneIndex, int channel) = 0;

    // One frame for the file. `video` is what the file keeps: for coding 0/2
    // the access unit as H264Codec::Stuffing gives it, for coding 5 the slice
    // data as decoded (parameter sets in front of key frames). `audio` is the
    // frame's audio part (coding 0/2: IMA ADPCM, written in 16-byte pieces;
    // coding 5: G.723, decoded in 48-byte pieces), or null. The buffers are
    // valid for the call only.
    virtual void writeFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr,
                            const uint8_t* video, size_t videoLength, bool keyFrame,
                            const uint8_t* audio, size_t audioLength) = 0;

    // Coding 5: the picture size or the frame rate of the pane's stream
    // changed. When this pane is being recorded the file is stopped and
    // started again silently, so that the new file takes the new size and
    // rate.
    virtual void formatChanged(int paneIndex, const CDataHdr& hdr, int width, int height) = 0;
};

}  // namespace media
