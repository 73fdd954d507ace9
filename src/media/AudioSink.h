#pragma once

#include <cstddef>
#include <cstdint>

#include "media/CDataHdr.h"

class H264Codec;

namespace media {

// Receives the sound of frames: the live view plays it when the pane is the
// audio pane and sound is on.
class AudioSink {
  public:
    virtual ~AudioSink() = default;

    // The audio part of a frame for pane `paneIndex`, handed over before the
    // frame's video is decoded. Coding 0/2: IMA ADPCM in 16-byte blocks
    // (recorder models 1 to 3; `codec` decodes it with DecodeAudio); coding 5:
    // G.723 in 48-byte pieces (models 4 to 9). The sink decides whether the
    // pane is the audio pane and whether sound is on.
    // Called on the delivering thread with the pane's lock held; `audio` and
    // `codec` are valid for the call only. It may take the sound output's
    // lock but never the decode lock.
    virtual void audioPart(int paneIndex, uint16_t coding, const CDataHdr& hdr,
                           const uint8_t* audio, size_t length, H264Codec& codec) = 0;
};

}  // namespace media
