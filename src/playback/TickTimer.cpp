/*
 * Runs the playback tick from a periodic multimedia timer and flags when one is in progress.
 */
#include "playback/TickTimer.h"

namespace playback {

bool MMTickTimer::start(unsigned periodMs, std::function<void()> tick) {
    // A running timer keeps its period and callback; the new ones are ignored and the call still
    // succeeds.
    if (timer_.running()) return true;
    timer_.setResolution(periodMs);
    return timer_.start(
               periodMs,
               [this, tick = std::move(tick)] {
                   tickRunning_ = true;
                   tick();
                   tickRunning_ = false;
               },
               true) != 0;
}

void MMTickTimer::stop() {
    // CMMTimer::stop waits for a running callback to return.
    timer_.stop();
}

}  // namespace playback
