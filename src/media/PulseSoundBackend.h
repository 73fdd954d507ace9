#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "media/SoundOutputBackend.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// Plays through the PulseAudio server of the session (PULSE_SERVER and the
// usual client configuration decide which), on libpulse's threaded main loop.
// The server's write requests pull from the source on that loop's thread.
// A server is never spawned; waiting for one is bounded by a time limit.
class PulseSoundBackend : public SoundOutputBackend {
  public:
    static constexpr int kConnectTimeoutMs = 1500;
    // What the server keeps queued ahead of the speaker, in milliseconds.
    static constexpr int kLatencyMs = 100;

    PulseSoundBackend();
    ~PulseSoundBackend() override;
    PulseSoundBackend(const PulseSoundBackend&) = delete;
    PulseSoundBackend& operator=(const PulseSoundBackend&) = delete;

    // Connects to the server. False when none answers within the time limit.
    bool connect(int timeoutMs = kConnectTimeoutMs);

    const char* name() const override { return "pulse"; }
    bool open(int channels, int rate, SoundOutputSource* source) override;
    void play() override;
    void pause() override;
    void close() override;
    bool healthy() const override;

  private:
    // libpulse callbacks; they run on the main loop's thread with its lock held.
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onStreamWrite(pa_stream* stream, size_t bytes, void* self);

    // Waits until `ready` or `failed` turns true, at most timeoutMs; the main
    // loop lock must not be held.
    template <class Ready>
    bool waitFor(Ready ready, int timeoutMs);
    void closeStreamLocked();  // main loop lock held
    void disconnect();

    pa_threaded_mainloop* loop_ = nullptr;  // made in connect; freed in the destructor
    pa_context* context_ = nullptr;         // guarded by the main loop lock
    pa_stream* stream_ = nullptr;           // guarded by the main loop lock
    SoundOutputSource* source_ = nullptr;   // guarded by the main loop lock
    size_t frameBytes_ = 2;                 // guarded by the main loop lock

    // State changes reported by the callbacks, for the waiting caller.
    std::mutex stateLock_;
    std::condition_variable stateChanged_;
    std::atomic<int> contextState_{0};  // pa_context_state_t
    std::atomic<int> streamState_{0};   // pa_stream_state_t
};
