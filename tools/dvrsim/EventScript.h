#pragma once

#include <string>
#include <vector>

#include "dvrsim/Scenario.h"

namespace dvrsim {

// Walks a scenario's scripted events through time: each event happens at its
// `at` and then every `every` seconds, `times` times in all (no limit with 0).
class EventScript {
  public:
    explicit EventScript(const std::vector<ScriptEvent>& events);

    // Appends the occurrences due by `elapsed` seconds that were not taken
    // yet, in time order (equal times in event order). At most `limit`.
    void takeDue(double elapsed, std::vector<const ScriptEvent*>* due, size_t limit = 10000);

  private:
    struct Next {
        const ScriptEvent* event;
        long long done;  // occurrences taken
        bool finished() const;
        double time() const;
    };
    std::vector<Next> next_;
};

// The text of an emergency-call notice in the form that the document's
// emergency server type names: "PNL_4100" and "Marrowind" have forms the
// client takes apart; any other type gets a plain sentence.
std::string emergencyText(const std::string& serverType, const ScriptEvent& e);

}  // namespace dvrsim
