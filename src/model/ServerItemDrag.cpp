/*
 * Writes a dragged tree item as three numbers and reads it back, refusing text that does not fit
 * the format.
 */
#include "model/ServerItemDrag.h"

#include <charconv>

namespace model {

std::string ServerItemDrag::encode() const {
    return std::to_string(entryId) + ' ' + std::to_string(static_cast<int>(kind)) + ' ' +
           std::to_string(index);
}

std::optional<ServerItemDrag> ServerItemDrag::decode(std::string_view text) {
    int values[3] = {0, 0, 0};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != ' ') return std::nullopt;
            ++p;
        }
        // from_chars skips no leading blanks, so a second space between numbers fails here, as
        // does a number too large for int.
        const auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc() || next == p) return std::nullopt;
        p = next;
    }
    if (p != end) return std::nullopt;
    if (values[1] < kServer || values[1] > kAlarmOut || values[2] < -1) return std::nullopt;
    // Cameras and single alarms need a real index: "12 5 3" is the camera with index 3 of entry
    // 12, while "12 5 -1" is refused.
    const bool numbered = values[1] == kCamera || values[1] == kAlarmIn || values[1] == kAlarmOut;
    if (numbered && values[2] < 0) return std::nullopt;
    ServerItemDrag d;
    d.entryId = values[0];
    d.kind = static_cast<Kind>(values[1]);
    d.index = values[2];
    return d;
}

}  // namespace model
