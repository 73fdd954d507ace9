/*
 * Holds one atomic state per pane: begin sets it to replay, end to waiting, and admitLive turns
 * waiting into live on a key frame.
 */
#include "display/ReplayGates.h"

namespace {

bool valid(int pane) {
    return pane >= 0 && pane < ReplayGates::kPanes;
}

}  // namespace

void ReplayGates::begin(int pane) {
    if (valid(pane)) states_[size_t(pane)] = kReplay;
}

void ReplayGates::end(int pane) {
    if (valid(pane)) states_[size_t(pane)] = kAwaitKey;
}

bool ReplayGates::replaying(int pane) const {
    return valid(pane) && states_[size_t(pane)] == kReplay;
}

bool ReplayGates::admitLive(int pane, bool keyFrame) {
    // A pane number outside 0 to 97 has no gate: live frames pass, replayed ones do not.
    if (!valid(pane)) return true;
    std::atomic<int>& s = states_[size_t(pane)];
    int state = s.load();
    if (state == kLive) return true;
    if (state == kAwaitKey && keyFrame) {
        // Only a pane still waiting goes live (a new replay may have begun).
        s.compare_exchange_strong(state, kLive);
        return s.load() == kLive;
    }
    return false;
}

bool ReplayGates::admitReplay(int pane) const {
    return replaying(pane);
}
