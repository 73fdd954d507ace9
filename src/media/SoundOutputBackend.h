#pragma once

#include <cstddef>
#include <cstdint>

// Where a sound backend takes the bytes it plays: the sound output's ring.
class SoundOutputSource {
  public:
    virtual ~SoundOutputSource() = default;
    // Fills `out` with the next `length` bytes to play (whole sample frames).
    // Called on the backend's own thread.
    virtual void pull(uint8_t* out, size_t length) = 0;
};

// A device that plays 16-bit little-endian PCM, pulling it from a source at its
// own pace. The sound output drives one; none of these calls blocks for long.
class SoundOutputBackend {
  public:
    virtual ~SoundOutputBackend() = default;

    // Short name for diagnostics ("pulse", "silent").
    virtual const char* name() const = 0;
    // (Re)opens the stream with this format; the source must outlive the stream
    // (until the next open, close or destruction). False when it cannot.
    virtual bool open(int channels, int rate, SoundOutputSource* source) = 0;
    // Starts pulling from the source.
    virtual void play() = 0;
    // Stops pulling and drops what the device still holds.
    virtual void pause() = 0;
    // Closes the stream; no pull runs once this returns.
    virtual void close() = 0;
    // False once the device went away; the output then looks for another.
    virtual bool healthy() const { return true; }
};
