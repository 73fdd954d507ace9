#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ConnectionSupervision.h"

namespace model {

// The words in which the window tells an entry's connection state: the
// lines over the panes of its cameras, the state in the server tree's
// tooltip and accessible text.
struct ConnectionTexts {
    // "Connection lost " + the time it was lost (hh:mm:ss, local).
    static std::string lostText(const std::string& clock);
    // "Reconnecting in N s", N the whole seconds left rounded up, at least 1.
    static std::string retryText(int64_t ms);
    static constexpr const char* kConnecting = "Connecting...";
    static constexpr const char* kNotConnected = "Not connected";
    static constexpr const char* kLostEvent = "Connection lost";
    static constexpr const char* kRestoredEvent = "Connection restored";

    // The pane lines while the entry is not connected (or its pictures are
    // lost): the loss (or "Not connected" before it ever connected), then
    // "Connecting..." or "Reconnecting in N s". Empty when connected and
    // well, and when offline (nothing is tried). `lostClock`: the loss's
    // time of day.
    static std::vector<std::string> paneLines(const ConnectionSupervision& s, int64_t now,
                                              const std::string& lostClock);
    // "connected", "connecting", "waiting to retry", "offline".
    static const char* lookWords(ConnectionSupervision::Look look);
};

}  // namespace model
