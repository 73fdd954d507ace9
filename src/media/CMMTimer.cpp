/*
 * Runs a callback on a dedicated thread, once or at a fixed rate, and lets a controlling thread
 * end it and wait for it. start first ends the previous run through stopAndJoin, then hands tick
 * the shared state, a fresh id and the callback. controlLock_ is taken before the state lock, and
 * tick takes just the state lock, so a join made under controlLock_ holds nothing that tick itself
 * needs. The callback runs with the state lock released, which lets it call running or stop.
 */
#include "media/CMMTimer.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "foundation/ScopedLock.h"

CMMTimer::CMMTimer() : state_(std::make_shared<State>()) {}

CMMTimer::~CMMTimer() {
    if (onTimerThread()) {
        // Destroyed from its own callback: the thread cannot be joined here. Let
        // it end by itself after the callback; it holds the shared state.
        std::printf("CMMTimer::~CMMTimer called from the timer callback\n");
        {
            Zu::ScopedLock guard(state_->lock);
            state_->stopping = true;
            state_->id = 0;
        }
        if (thread_.joinable()) thread_.detach();
        return;
    }
    Zu::ScopedLock guard(controlLock_);
    stopAndJoin();
}

// Takes no lock: stop holds controlLock_ while it waits for the callback,
// and the callback may ask for the resolution.
int CMMTimer::setResolution(unsigned ms, const DeviceCaps& caps) {
    resolutionMs_.store(
        std::clamp(ms, caps.minPeriodMs, std::max(caps.minPeriodMs, caps.maxPeriodMs)));
    return 0;
}

unsigned CMMTimer::resolution() const {
    return resolutionMs_.load();
}

unsigned CMMTimer::running() const {
    Zu::ScopedLock guard(state_->lock);
    return state_->id;
}

// True when called from the current run's callback, since tick publishes its thread id on entry
// and clears it on exit.
bool CMMTimer::onTimerThread() const {
    Zu::ScopedLock guard(state_->lock);
    return state_->thread == std::this_thread::get_id();
}

int CMMTimer::start(unsigned delayMs, Callback callback, bool periodic) {
    if (onTimerThread()) {
        std::printf("CMMTimer::start called from the timer callback\n");
        return 0;
    }
    if (!callback || (periodic && delayMs == 0)) return 0;
    Zu::ScopedLock guard(controlLock_);
    stopAndJoin();
    unsigned id = ++lastId_;
    // 0 means that no timer runs, so the counter skips it when it wraps.
    if (id == 0) id = ++lastId_;
    {
        Zu::ScopedLock stateGuard(state_->lock);
        // stopAndJoin left this flag set; without the reset the new thread would leave at its
        // first wait.
        state_->stopping = false;
        state_->id = id;
    }
    auto period = std::chrono::milliseconds(delayMs);
    try {
        thread_ = std::thread(&CMMTimer::tick, state_, id, Clock::now() + period, period, periodic,
                              std::move(callback));
    } catch (const std::system_error&) {
        Zu::ScopedLock stateGuard(state_->lock);
        state_->id = 0;
        return 0;
    }
    return 1;
}

bool CMMTimer::stop() {
    if (onTimerThread()) {
        std::printf("CMMTimer::stop called from the timer callback\n");
        Zu::ScopedLock guard(state_->lock);
        state_->stopping = true;
        state_->id = 0;
        state_->wake.notify_all();
        return false;
    }
    Zu::ScopedLock guard(controlLock_);
    return stopAndJoin();
}

bool CMMTimer::stopAndJoin() {
    bool wasRunning;
    {
        Zu::ScopedLock guard(state_->lock);
        wasRunning = state_->id != 0;
        state_->stopping = true;
        state_->id = 0;
        state_->wake.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return wasRunning;
}

// Rounds the lateness up to whole periods. With due 0, period 25 ms and now 60 ms, the point at 25
// is past, (60 + 25 - one clock tick) / 25 gives 3, and the next call falls at 75.
CMMTimer::Clock::time_point CMMTimer::nextDue(Clock::time_point due, Clock::time_point now,
                                              Clock::duration period) {
    Clock::time_point next = due + period;
    if (next >= now) return next;
    auto behind = now - due;
    auto periods = (behind + period - Clock::duration(1)) / period;  // rounded up
    return due + periods * period;
}

// Runs on the timer thread.
void CMMTimer::tick(std::shared_ptr<State> state, unsigned id, Clock::time_point first,
                    Clock::duration period, bool periodic, Callback callback) {
    std::unique_lock<std::mutex> lock(state->lock);
    state->thread = std::this_thread::get_id();
    Clock::time_point due = first;
    while (true) {
        if (state->wake.wait_until(lock, due, [&] { return state->stopping; })) break;
        lock.unlock();
        callback();
        lock.lock();
        if (!periodic || state->stopping) break;
        due = nextDue(due, Clock::now(), period);
    }
    // Clears the id of this run alone; after a stop it is 0 already and stays so.
    if (state->id == id) state->id = 0;
    state->thread = std::thread::id();
}
