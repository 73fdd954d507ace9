/*
 * Merges repeating scripted events into one time-ordered stream, and words emergency notices. For
 * each event only the number of occurrences taken is kept; its next time is computed from that.
 * The vector given to the constructor must outlive the script, which keeps pointers into it.
 */
#include "dvrsim/EventScript.h"

#include <cstdio>

namespace dvrsim {

bool EventScript::Next::finished() const {
    // Without a positive period an event happens once, whatever `times` says.
    if (event->every <= 0) return done >= 1;
    return event->times > 0 && done >= event->times;
}

double EventScript::Next::time() const {
    // With at = 10 and every = 5, the third occurrence (done == 2) falls at 20.
    return event->at + double(done) * event->every;
}

EventScript::EventScript(const std::vector<ScriptEvent>& events) {
    for (const ScriptEvent& e : events)
        next_.push_back({&e, 0});
}

void EventScript::takeDue(double elapsed, std::vector<const ScriptEvent*>* due, size_t limit) {
    for (size_t taken = 0; taken < limit; ++taken) {
        Next* first = nullptr;
        // Each pass takes the single earliest occurrence, so events several periods behind come
        // out interleaved. What the limit leaves over stays due for the next call.
        for (Next& n : next_) {
            if (n.finished() || n.time() > elapsed) continue;
            if (!first || n.time() < first->time()) first = &n;
        }
        if (!first) return;
        due->push_back(first->event);
        ++first->done;
    }
}

std::string emergencyText(const std::string& serverType, const ScriptEvent& e) {
    char text[160];
    const bool started = e.state != 0;
    if (serverType == "PNL_4100") {
        // The caption is the last 11 characters of the first piece.
        snprintf(text, sizeof text, "EMERGENCY D%04d-H%04d,CAM(%02d),%s", e.building % 10000,
                 e.unit % 10000, e.channel, started ? "START" : "END");
    } else if (serverType == "Marrowind") {
        // The building number follows the first 21 (started) or 22 (ended)
        // characters of the first piece.
        snprintf(text, sizeof text, "Emergency Call %s(%d)Dong,U(%d)Ho,Channel(%02d)",
                 started ? "Start" : "Finish", e.building, e.unit, e.channel);
    } else {
        snprintf(text, sizeof text, "Emergency call on channel %d %s.", e.channel,
                 started ? "started" : "ended");
    }
    return text;
}

}  // namespace dvrsim
