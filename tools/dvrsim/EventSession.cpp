/*
 * Serves one event connection: the login yields a session group, then a loop advances that group's
 * script, sends the messages it has ready and starts the flood once its time has come. A failed
 * send ends the loop.
 */
#include "dvrsim/EventSession.h"

#include <chrono>
#include <ctime>

#include "dvrsim/Codes.h"
#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"

namespace dvrsim {

EventSession::EventSession(Recorder& recorder, int fd)
    : Connection(recorder, ConnKind::Event, fd) {}

EventSession::~EventSession() {
    // The thread runs this class's serve(), so it must end before the members here are destroyed.
    stop();
    wait();
}

void EventSession::serve() {
    group_ = loginSecondary();
    if (!group_) return;
    const FloodPlan& f = recorder_.scenario().flood;
    while (!isStopRequested() && !group_->ended()) {
        const auto now = std::chrono::steady_clock::now();
        group_->advance(now);
        for (const msg::Bytes& m : group_->takeEventMessages())
            if (!link_.send(m)) return;
        if (f.count > 0 && !flooded_ &&
            std::chrono::duration<double>(now - group_->started()).count() >= f.at && !flood())
            return;
        if (!idle(20)) return;
    }
}

bool EventSession::flood() {
    // Set before sending, so that a flood cut short is not started again.
    flooded_ = true;
    const FloodPlan& f = recorder_.scenario().flood;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(f.seconds);
    const int cameras = recorder_.cameras();
    for (int i = 0; i < f.count && !isStopRequested(); ++i) {
        if (std::chrono::steady_clock::now() >= end) break;
        // Channels go round from 1: with 4 cameras, i = 5 gives channel 2.
        const int channel = i % cameras + 1;
        if (!link_.send(msg::eventNotice(0, kEventMotion, uint32_t(time(nullptr)), 0,
                                         std::to_string(channel))))
            return false;
    }
    return true;
}

}  // namespace dvrsim
