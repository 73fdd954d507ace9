/*
 * Plays sound through a PulseAudio server, using a threaded main loop whose own thread delivers
 * state changes and requests for data. connect must succeed before open, which leaves the stream
 * paused until play; from then on onStreamWrite pulls samples from the source. Calls on PulseAudio
 * objects from other threads hold the main loop lock, and the states reported by the callbacks are
 * passed to waiting callers under stateLock_. Where both locks are needed, the main loop's is
 * taken first.
 */
#include "media/PulseSoundBackend.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "foundation/ScopedLock.h"

namespace {

// Holds the main loop lock for one scope.
class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// Releases the handle without waiting for or cancelling the request; it is null when the request
// could not be made.
void dropOperation(pa_operation* op) {
    if (op) pa_operation_unref(op);
}

}  // namespace

PulseSoundBackend::PulseSoundBackend() = default;

PulseSoundBackend::~PulseSoundBackend() {
    disconnect();
}

// Call it without the main loop lock: the callbacks that report the awaited state need the loop to
// run, so holding the lock would end in a timeout. The fixed deadline keeps repeated wake-ups from
// extending the wait.
template <class Ready>
bool PulseSoundBackend::waitFor(Ready ready, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(stateLock_);
    return stateChanged_.wait_until(lock, deadline, ready);
}

// Runs on the main loop's thread.
void PulseSoundBackend::onContextState(pa_context* context, void* self) {
    auto* b = static_cast<PulseSoundBackend*>(self);
    {
        // Changing the state under the waiter's mutex prevents a lost wake-up between its test and
        // its sleep.
        Zu::ScopedLock guard(b->stateLock_);
        b->contextState_ = int(pa_context_get_state(context));
    }
    b->stateChanged_.notify_all();
}

// Runs on the main loop's thread.
void PulseSoundBackend::onStreamState(pa_stream* stream, void* self) {
    auto* b = static_cast<PulseSoundBackend*>(self);
    {
        Zu::ScopedLock guard(b->stateLock_);
        b->streamState_ = int(pa_stream_get_state(stream));
    }
    b->stateChanged_.notify_all();
}

// Runs on the main loop's thread, with its lock held: the server asks for more.
void PulseSoundBackend::onStreamWrite(pa_stream* stream, size_t bytes, void* self) {
    auto* b = static_cast<PulseSoundBackend*>(self);
    if (!b->source_ || b->frameBytes_ == 0) return;
    // The server may offer a smaller buffer than was asked for, so the request is served in
    // several rounds.
    while (bytes >= b->frameBytes_) {
        void* data = nullptr;
        size_t n = bytes;
        if (pa_stream_begin_write(stream, &data, &n) < 0 || !data || n == 0) return;
        if (n > bytes) n = bytes;
        // Only whole frames are written, or the channels would shift: with 4-byte frames, 1023
        // bytes become 1020.
        n -= n % b->frameBytes_;
        if (n == 0) {
            // A buffer obtained from begin_write has to be given back when nothing is written to
            // it.
            pa_stream_cancel_write(stream);
            return;
        }
        // All n bytes are queued afterwards, so the source has to fill them, with silence if need
        // be. The loop lock is held meanwhile, so play, pause and close wait for it.
        b->source_->pull(static_cast<uint8_t*>(data), n);
        if (pa_stream_write(stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        bytes -= n;
    }
}

bool PulseSoundBackend::connect(int timeoutMs) {
    // A failed attempt normally leaves loop_ set, so a retry needs disconnect first; without it
    // this only reports the present health.
    if (loop_) return healthy();
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    {
        LoopLock lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Veyra");
        if (!context_) return false;
        pa_context_set_state_callback(context_, &PulseSoundBackend::onContextState, this);
        // Never spawn a server: without one the program runs silent.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            std::printf("PulseSoundBackend::connect %s\n", pa_strerror(pa_context_errno(context_)));
            return false;
        }
    }
    // Started after the lock scope has ended and the callback is in place, so the new thread can
    // run at once and no state change is missed.
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    bool settled = waitFor(
        [this] {
            int s = contextState_;
            return s == PA_CONTEXT_READY || s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
        },
        timeoutMs);
    if (!settled || contextState_ != PA_CONTEXT_READY) {
        std::printf("PulseSoundBackend::connect no sound server%s\n",
                    settled ? "" : " answered in time");
        return false;
    }
    return true;
}

bool PulseSoundBackend::healthy() const {
    // An unconnected stream is healthy because a connection with no sound open is a normal state;
    // a failed stream is not.
    return loop_ && contextState_ == PA_CONTEXT_READY &&
           (streamState_ == PA_STREAM_UNCONNECTED || streamState_ == PA_STREAM_READY ||
            streamState_ == PA_STREAM_TERMINATED);
}

bool PulseSoundBackend::open(int channels, int rate, SoundOutputSource* source) {
    if (!loop_ || contextState_ != PA_CONTEXT_READY) return false;
    pa_sample_spec format;
    format.format = PA_SAMPLE_S16LE;
    format.rate = uint32_t(rate);
    format.channels = uint8_t(channels);
    // The range is tested on the original ints, because the narrowing above would turn 258
    // channels into a valid-looking 2.
    if (channels <= 0 || channels > int(PA_CHANNELS_MAX) || rate <= 0 ||
        !pa_sample_spec_valid(&format))
        return false;
    {
        LoopLock lock(loop_);
        closeStreamLocked();
        {
            Zu::ScopedLock guard(stateLock_);
            streamState_ = PA_STREAM_UNCONNECTED;
        }
        pa_channel_map map;
        // The extending variant also makes a map for channel counts that have no standard layout.
        pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
        stream_ = pa_stream_new(context_, "Veyra sound", &format, &map);
        if (!stream_) return false;
        // Set before the loop lock is released, as the first request for data can come as soon as
        // the stream is ready.
        source_ = source;
        frameBytes_ = pa_frame_size(&format);
        pa_stream_set_state_callback(stream_, &PulseSoundBackend::onStreamState, this);
        pa_stream_set_write_callback(stream_, &PulseSoundBackend::onStreamWrite, this);
        pa_buffer_attr attr;
        std::memset(&attr, 0xFF, sizeof attr);  // (uint32_t)-1: the server's choice
        // The target length is a time turned into bytes: for 16000 Hz mono, each 100 ms takes 3200
        // bytes.
        attr.tlength = uint32_t(pa_usec_to_bytes(uint64_t(kLatencyMs) * 1000, &format));
        int flags = PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY;
        if (pa_stream_connect_playback(stream_, nullptr, &attr, pa_stream_flags_t(flags), nullptr,
                                       nullptr) < 0) {
            closeStreamLocked();
            return false;
        }
    }
    // Waits outside the scope above, so that the loop can proceed with the connection.
    bool settled = waitFor(
        [this] {
            int s = streamState_;
            return s == PA_STREAM_READY || s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED;
        },
        kConnectTimeoutMs);
    if (!settled || streamState_ != PA_STREAM_READY) {
        std::printf("PulseSoundBackend::open stream not ready\n");
        LoopLock lock(loop_);
        closeStreamLocked();
        return false;
    }
    return true;
}

void PulseSoundBackend::play() {
    if (!loop_) return;
    LoopLock lock(loop_);
    if (stream_) dropOperation(pa_stream_cork(stream_, 0, nullptr, nullptr));
}

void PulseSoundBackend::pause() {
    if (!loop_) return;
    LoopLock lock(loop_);
    if (!stream_) return;
    dropOperation(pa_stream_cork(stream_, 1, nullptr, nullptr));
    // Discards what is still buffered, so that old sound is not heard when play resumes.
    dropOperation(pa_stream_flush(stream_, nullptr, nullptr));
}

void PulseSoundBackend::close() {
    if (!loop_) return;
    LoopLock lock(loop_);
    closeStreamLocked();
}

void PulseSoundBackend::closeStreamLocked() {
    if (stream_) {
        // The callbacks go first, so that disconnecting cannot call back into this object; the
        // final state is therefore set by hand below.
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    source_ = nullptr;
    Zu::ScopedLock guard(stateLock_);
    streamState_ = PA_STREAM_UNCONNECTED;
}

void PulseSoundBackend::disconnect() {
    if (!loop_) return;
    {
        LoopLock lock(loop_);
        closeStreamLocked();
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    // The loop lock must be released by now: stopping waits for the loop's thread, which may need
    // that lock to finish.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    // The removed callback no longer reports the end, so the state is reset here and a later
    // connect starts anew.
    contextState_ = PA_CONTEXT_UNCONNECTED;
}
