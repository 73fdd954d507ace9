/*
 * Filters the audio parts of all panes down to the one being listened to and passes those on to be
 * decoded and played. The setters choose the pane, model and gate, and audioPart reads them under
 * the same lock, which it keeps through decoding because coder_ and pcm_ are shared state.
 */
#include "media/PaneSoundSink.h"

#include <new>

#include "foundation/ScopedLock.h"
#include "media/CodeTables.h"
#include "media/H264Codec.h"
#include "media/SoundOutput.h"
#include "media/SoundOutputFrame.h"

namespace media {

PaneSoundSink::PaneSoundSink(SoundOutput& output) : output_(output) {}

void PaneSoundSink::setAudioPane(int paneIndex) {
    Zu::ScopedLock guard(lock_);
    // Choosing the same pane again keeps the coder's state, so running sound is not disturbed.
    if (paneIndex != audioPane_) coder_.reset();
    audioPane_ = paneIndex;
}

int PaneSoundSink::audioPane() const {
    Zu::ScopedLock guard(lock_);
    return audioPane_;
}

void PaneSoundSink::setSoundOn(bool on) {
    Zu::ScopedLock guard(lock_);
    soundOn_ = on;
}

bool PaneSoundSink::soundOn() const {
    Zu::ScopedLock guard(lock_);
    return soundOn_;
}

void PaneSoundSink::setModel(int model) {
    Zu::ScopedLock guard(lock_);
    model_ = model;
}

void PaneSoundSink::setGate(std::function<bool()> gate) {
    Zu::ScopedLock guard(lock_);
    gate_ = std::move(gate);
}

void PaneSoundSink::audioPart(int paneIndex, uint16_t coding, const CDataHdr& /*hdr*/,
                              const uint8_t* audio, size_t length, H264Codec& codec) {
    // The recorder's coding 0 carries no sound to play (its audio part still
    // goes into a recording).
    if (!audio || length == 0 || coding == kCodingH264) return;
    Zu::ScopedLock guard(lock_);
    if (paneIndex != audioPane_ || !soundOn_) return;
    if (gate_ && !gate_()) {
        // The pane stays off even if the gate later answers true, until setAudioPane is called
        // again. The gate runs under lock_ and must not call this object.
        audioPane_ = -1;
        return;
    }
    if (!pcm_) pcm_.reset(new (std::nothrow) uint8_t[kPcmCapacity]);
    if (!pcm_) return;
    playFrameAudio(
        output_, model_, audio, length, coder_,
        [&codec](const uint8_t* in, size_t n, uint8_t* out, size_t capacity) {
            return codec.DecodeAudio(in, n, out, capacity);
        },
        pcm_.get(), kPcmCapacity);
}

}  // namespace media
