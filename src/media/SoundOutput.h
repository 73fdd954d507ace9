#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/SoundOutputBackend.h"

// The program's one sound output: a looping ring of two seconds of 16-bit PCM
// that writers fill at their own position while a backend plays it from the
// play position, wrapping at the end.
//
// Writes never wait for the play position: a producer faster than real time
// overwrites sound not yet played, a slower one leaves the loop replaying the
// older sound. `restart` puts a quarter of the free space of silence in front
// of the next writes to give them a head start.
//
// The backend is PulseAudio when a sound server answers, otherwise a silent
// one, chosen at each open; the ring behaves the same either way (the silent
// backend pulls nothing, so its play position stays put).
//
// Thread use: writes and rate switches come from decoding threads, with a
// pane's lock held: they touch only the ring and never wait for the sound
// device. A rate switch reformats the ring at once and leaves the device to
// the output's own device thread, which reopens the stream at the new rate
// (the backend plays silence until then) and, when nothing was opened yet,
// looks for a sound server. After a fall-back to silence a rate switch does
// not look for a server again; the next `open` does. open, start, stop,
// restart and close come from the user-interface thread; they may wait for
// the device up to the backend's connect time limit. Every call is safe from
// any thread.
class SoundOutput : private SoundOutputSource {
  public:
    using BackendFactory = std::function<std::unique_ptr<SoundOutputBackend>()>;

    static constexpr int kMaxChannels = 9;

    // The default picks PulseAudio, or silence when no server answers.
    SoundOutput();
    // Backends come from `factory`; when it gives none (or one that fails to
    // open), the silent backend is used.
    explicit SoundOutput(BackendFactory factory);
    ~SoundOutput() override;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the ring for `channels` (0..9; an odd count above 1 is raised by
    // one) 16-bit channels at `rate` samples per second: two seconds, zeroed,
    // play position 0. The write position is kept when it lies inside the new
    // ring, so a restart's head start survives a reopen. False on a bad format.
    bool open(int channels, int rate);
    // Plays the ring in a loop.
    bool start();
    // Stops playing; play and write positions back to 0.
    bool stop();
    // Stops if playing, positions to 0, writes silence into a quarter of the
    // free space (whole sample frames), and plays again if it was playing.
    bool restart();
    // Copies `length` bytes at the write position, wrapping at the end. A
    // write longer than the ring keeps its last ring-size bytes. Nothing is
    // written without an open ring; a length of 0 writes nothing.
    bool write(const void* bytes, size_t length);
    // As write, for 16-bit samples; with `gain` every sample is first
    // multiplied by 10, truncated toward zero and limited to -16384..16383.
    bool writeWithGain(const int16_t* samples, size_t lengthBytes, bool gain);
    // When the rate differs from `rate`: stop, restart, reopen with 1 channel
    // at `rate`, start. True when the output runs at `rate` afterwards. The
    // ring changes at once; the device follows on the device thread (see
    // above): this never waits for it.
    bool switchRate(int rate);
    // Waits until the device follows the last rate switch. Never on a
    // decoding thread: it may wait up to the backend's connect time limit.
    void settle();
    // Bytes from the write position to the play position; the whole ring when
    // both are 0.
    size_t freeSpace() const;
    // Stops and releases the ring and the backend.
    void close();

    bool isOpen() const;
    bool isPlaying() const;
    int rate() const;
    int channels() const;
    size_t bufferSize() const;
    size_t writePosition() const;
    size_t playPosition() const;
    // Name of the backend in use ("pulse", "silent"), "" when closed.
    const char* backendName() const;
    // A copy of the ring (for tests and diagnostics).
    std::vector<uint8_t> ringCopy() const;

    // The gain of recorder models 1 to 3 on one sample.
    static int16_t gainSample(int16_t sample);

  private:
    // SoundOutputSource; runs on the backend's thread.
    void pull(uint8_t* out, size_t length) override;
    void writeLocked(const uint8_t* bytes, size_t length);  // ringLock_ held
    size_t freeSpaceLocked() const;                         // ringLock_ held
    bool startLocked();                                     // controlLock_ held
    void stopLocked();                                      // controlLock_ held
    void closeLocked();                                     // controlLock_ held
    // A backend from the factory at this format, or the silent one.
    // controlLock_ held; may wait for a sound server.
    void connectLocked(int channels, int rate);
    // Notes the format the backend now plays (ringLock_ taken inside).
    void setBackendFormat(int channels, int rate);
    // The device thread: brings the backend to the ring's format.
    void deviceLoop();
    void followRingLocked();  // controlLock_ held
    // Any thread; never waits for the device.
    void wakeDevice();
    void stopDevice();

    BackendFactory factory_;

    // Control lock: open, start, stop, restart, close, and the device
    // thread's work. Taken before ringLock_; never held by the backend's
    // thread, nor by a decoding thread.
    mutable std::mutex controlLock_;
    std::unique_ptr<SoundOutputBackend> backend_;  // guarded by controlLock_
    bool silentFallback_ = false;  // guarded by controlLock_; no server answered at the last open

    // The device thread, made by the first rate switch and ended by the
    // destructor. deviceLock_ guards the fields below; it is held only briefly.
    std::mutex deviceLock_;
    std::condition_variable deviceWake_;  // a rate switch waits for the device
    std::condition_variable deviceIdle_;  // the device caught up
    std::thread deviceThread_;            // guarded by deviceLock_
    bool devicePending_ = false;          // guarded by deviceLock_
    bool deviceBusy_ = false;             // guarded by deviceLock_
    bool deviceQuit_ = false;             // guarded by deviceLock_

    // Ring lock: the ring and its positions; the backend's pull takes it.
    mutable std::mutex ringLock_;
    std::vector<uint8_t> ring_;  // guarded by ringLock_; empty when closed
    size_t writePos_ = 0;        // guarded by ringLock_
    size_t playPos_ = 0;         // guarded by ringLock_
    size_t blockAlign_ = 0;      // guarded by ringLock_
    int channels_ = 0;           // guarded by ringLock_
    int rate_ = 0;               // guarded by ringLock_
    bool playing_ = false;       // guarded by ringLock_
    // The format the backend was opened with (written with controlLock_ held
    // too); pull plays silence while it differs from the ring's.
    int backendChannels_ = 0;  // guarded by ringLock_
    int backendRate_ = 0;      // guarded by ringLock_
};
