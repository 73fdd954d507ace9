#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "media/AudioSink.h"
#include "media/CG723Coder.h"

class SoundOutput;

namespace media {

// Plays the sound of one view's audio pane: the frame path hands every audio
// part to it, and it passes on those of the audio pane while sound is on
// (never those of coding 0, which carries no sound to play), decoded by
// recorder model (IMA ADPCM through the pane's codec for models 1
// to 3, G.723 through its own speaker coder for models 4 to 9).
//
// Thread use: audioPart runs on the delivering threads with the pane's lock
// held; the setters come from the user-interface thread. lock_ guards every
// field; the sound output has a lock of its own, taken after it.
class PaneSoundSink : public AudioSink {
  public:
    static constexpr size_t kPcmCapacity = 512000;

    explicit PaneSoundSink(SoundOutput& output);

    // The pane whose sound is heard; -1 for none. A new pane starts its
    // speaker coder afresh.
    void setAudioPane(int paneIndex);
    int audioPane() const;
    void setSoundOn(bool on);
    bool soundOn() const;
    // The recorder model (1..9) of the camera in the audio pane.
    void setModel(int model);
    // A search view passes sound on only while it plays forward, unpaused:
    // when the gate answers false the audio pane is switched off. Empty for a
    // live view.
    void setGate(std::function<bool()> gate);

    void audioPart(int paneIndex, uint16_t coding, const CDataHdr& hdr, const uint8_t* audio,
                   size_t length, H264Codec& codec) override;

  private:
    SoundOutput& output_;
    mutable std::mutex lock_;
    int audioPane_ = -1;  // guarded by lock_
    bool soundOn_ = false;
    int model_ = 0;
    std::function<bool()> gate_;
    CG723Coder coder_;
    std::unique_ptr<uint8_t[]> pcm_;  // made on first use
};

}  // namespace media
