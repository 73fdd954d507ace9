/*
 * Keeps the notice lines and a hold that ends at paint time, when showsOver sees a different
 * picture count and clears the lines.
 */
#include "display/PaneConnectionNotice.h"

namespace display {

bool PaneConnectionNotice::set(std::vector<std::string> lines) {
    held_ = false;
    if (lines == lines_) return false;
    lines_ = std::move(lines);
    return true;
}

void PaneConnectionNotice::holdUntilNewPicture(uint64_t shown) {
    // A repeated call during a hold keeps the first count; taking the later one could keep the
    // notice over a newer picture.
    if (lines_.empty() || held_) return;
    held_ = true;
    heldOver_ = shown;
}

bool PaneConnectionNotice::showsOver(uint64_t shown) {
    if (lines_.empty()) return false;
    if (held_ && shown != heldOver_) {
        lines_.clear();
        held_ = false;
        return false;
    }
    return true;
}

std::string PaneConnectionNotice::spoken() const {
    std::string out;
    for (const std::string& line : lines_) out += (out.empty() ? "" : ", ") + line;
    return out;
}

}  // namespace display
