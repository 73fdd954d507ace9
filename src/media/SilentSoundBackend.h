#pragma once

#include "media/SoundOutputBackend.h"

// The backend used when no sound server answers: it accepts every format and
// plays nothing, so the program runs on without sound and nothing waits.
class SilentSoundBackend : public SoundOutputBackend {
  public:
    const char* name() const override { return "silent"; }
    bool open(int, int, SoundOutputSource*) override { return true; }
    void play() override {}
    void pause() override {}
    void close() override {}
};
