/*
 * Turns the state of a ConnectionSupervision into the words shown over camera panes; it only
 * builds text and keeps no state.
 */
#include "model/ConnectionTexts.h"

namespace model {

std::string ConnectionTexts::lostText(const std::string& clock) {
    return std::string(kLostEvent) + " " + clock;
}

std::string ConnectionTexts::retryText(int64_t ms) {
    // Rounds up so that the count never shows zero: 0 to 1000 ms give 1, 1001 gives 2, 2500 gives
    // (2500 + 999) / 1000 = 3.
    const int64_t seconds = ms <= 1000 ? 1 : (ms + 999) / 1000;
    return "Reconnecting in " + std::to_string(seconds) + " s";
}

std::vector<std::string> ConnectionTexts::paneLines(const ConnectionSupervision& s, int64_t now,
                                                    const std::string& lostClock) {
    using Look = ConnectionSupervision::Look;
    const Look look = s.look();
    if (look == Look::Offline) return {};
    // A Connected look alone does not silence the pane: while isDown() holds, the loss is still
    // shown.
    if (look == Look::Connected && !s.isDown()) return {};
    std::vector<std::string> lines;
    lines.push_back(s.isDown() ? lostText(lostClock) : std::string(kNotConnected));
    // A try under way replaces the countdown; when nextTryIn is negative, the first line stands
    // alone.
    if (s.isTrying()) {
        lines.emplace_back(kConnecting);
    } else if (const int64_t in = s.nextTryIn(now); in >= 0) {
        lines.push_back(retryText(in));
    }
    return lines;
}

const char* ConnectionTexts::lookWords(ConnectionSupervision::Look look) {
    switch (look) {
        case ConnectionSupervision::Look::Connected:
            return "connected";
        case ConnectionSupervision::Look::Connecting:
            return "connecting";
        case ConnectionSupervision::Look::Waiting:
            return "waiting to retry";
        case ConnectionSupervision::Look::Offline:
            break;
    }
    return "offline";
}

}  // namespace model
