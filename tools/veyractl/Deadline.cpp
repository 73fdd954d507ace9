/*
 * Combines a fixed end time on the steady clock with one process-wide interrupt flag. The signal
 * handler only sets the flag; loops have to poll interrupted and expired themselves. The flag is
 * never cleared, so one signal ends all later waits too.
 */
#include "Deadline.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include "foundation/ProcessSignals.h"

namespace {

std::atomic<bool> gInterrupted{false};

void onSignal(int) {
    gInterrupted.store(true);
}

}  // namespace

Deadline::Deadline(std::optional<double> seconds) {
    if (!seconds) return;
    seconds_ = *seconds;
    at_ = Clock::now() +
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
}

void Deadline::installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    Zu::initProcessSignals();
}

bool Deadline::interrupted() {
    return gInterrupted.load();
}

void Deadline::sleepMs(int ms) const {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!interrupted() && !expired()) {
        const auto now = Clock::now();
        if (now >= until) return;
        // Short slices are needed because sleep_for does not return early when a signal arrives.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
}
