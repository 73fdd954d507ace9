/*
 * Puts a cleaned server name in front of a channel and time suffix; the suffix is added after the
 * cleaning and is not filtered itself.
 */
#include "display/CaptureName.h"

#include <cstdio>

namespace CaptureName {

std::string safePart(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c == '/' || c < 0x20 || c == 0x7F) continue;
        out += static_cast<char>(c);
    }
    // Runs after the filter, so dots uncovered by a dropped character go too: "/..a" becomes "a".
    size_t dots = 0;
    while (dots < out.size() && out[dots] == '.') ++dots;
    out.erase(0, dots);
    return out.empty() ? std::string("DVR") : out;
}

std::string make(const std::string& server, int channelFrom1, const Zu::DateTime& time) {
    char text[96];
    std::snprintf(text, sizeof text, "_CH-%d_%04d-%02d-%02d %02d.%02d.%02d.%03d", channelFrom1,
                  time.year(false), time.month(false), time.day(false), time.hour(false),
                  time.minute(false), time.second(false), static_cast<int>(time.milliseconds()));
    return safePart(server) + text;
}

}  // namespace CaptureName
