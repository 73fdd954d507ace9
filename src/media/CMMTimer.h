#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Periodic (or one-shot) callback on a timer thread of its own: the playback
// control's 25 ms tick.
//
// The tick runs at a fixed rate on the steady clock: the n-th call is due at
// start + delay + n * period; when a call runs late, the periods it missed are
// skipped rather than made up in a burst. One call at a time.
//
// `stop` returns only when no callback runs or will run, so the caller may
// change or free what the callback uses as soon as it returns. For that reason
// neither `stop`, `start` nor the destructor may be called from the callback
// itself: they cannot wait for the call they are in. Called from the callback,
// `stop` ends the ticking without waiting and returns false, and `start`
// refuses (0); both print a diagnostic.
//
// start and stop are meant for one controlling thread at a time (the
// user-interface thread); they are serialised, so another thread calling them
// is safe but waits. setResolution and resolution take no lock: any thread,
// the callback included, may call them, also while another thread is in stop.
class CMMTimer {
  public:
    using Clock = std::chrono::steady_clock;
    using Callback = std::function<void()>;

    // The range of periods the timer accepts, in milliseconds.
    struct DeviceCaps {
        unsigned minPeriodMs = 1;
        unsigned maxPeriodMs = 1000000;
    };
    static DeviceCaps deviceCaps() { return {}; }

    CMMTimer();
    virtual ~CMMTimer();
    CMMTimer(const CMMTimer&) = delete;
    CMMTimer& operator=(const CMMTimer&) = delete;

    // Remembers the requested resolution clamped to the device's range; 0.
    // (Steady-clock sleeps are already fine-grained here, so nothing else is set.)
    int setResolution(unsigned ms) { return setResolution(ms, deviceCaps()); }
    int setResolution(unsigned ms, const DeviceCaps& caps);
    // The remembered resolution, 0 when none was requested.
    unsigned resolution() const;

    // Stops a running timer (waiting for its callback), then calls `callback`
    // after `delayMs` and, when `periodic`, every `delayMs` after that. 1 on
    // success, 0 on failure (no callback, a zero period, no thread, or a call
    // from the callback).
    int start(unsigned delayMs, Callback callback, bool periodic);
    // Ends the timer and waits until its callback has returned. True when a
    // timer was running and is now stopped; false when none was running.
    bool stop();
    // The timer id: non-zero while a timer runs.
    unsigned running() const;

    // When the next call is due: the first point of the grid due + k * period
    // (k >= 1) that is not before `now`.
    static Clock::time_point nextDue(Clock::time_point due, Clock::time_point now,
                                     Clock::duration period);

  private:
    // What the timer thread shares with the controlling thread. Held by both,
    // so that a thread left running by a misuse never touches a freed object.
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        bool stopping = false;   // guarded by lock
        unsigned id = 0;         // guarded by lock; 0 when no timer runs
        std::thread::id thread;  // guarded by lock; the timer thread of the current run
    };

    // Timer thread body.
    static void tick(std::shared_ptr<State> state, unsigned id, Clock::time_point first,
                     Clock::duration period, bool periodic, Callback callback);
    bool onTimerThread() const;
    bool stopAndJoin();  // controlLock_ held

    std::mutex controlLock_;                  // serialises start and stop
    std::atomic<unsigned> resolutionMs_ = 0;  // atomic: read by any thread, the callback's too
    unsigned lastId_ = 0;                     // guarded by controlLock_
    std::thread thread_;                      // guarded by controlLock_
    std::shared_ptr<State> state_;            // set once in the constructor
};
