/*
 * Converts trimmed text with the C library and writes *out only when nothing but the number was
 * there and it lies within the limits.
 */
#include "dvrsim/TextNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "foundation/DateTime.h"

namespace dvrsim {

bool parseInt(const std::string& text, long long min, long long max, long long* out) {
    const std::string t = Zu::StringUtil::trimmed(text);
    if (t.empty()) return false;
    // strtoll reports overflow through errno but does not clear it, so a stale value would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

bool parseDouble(const std::string& text, double min, double max, double* out) {
    const std::string t = Zu::StringUtil::trimmed(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // NaN compares false with both limits, so isfinite has to keep it out.
    if (errno != 0 || end == t.c_str() || *end != '\0' || !std::isfinite(v) || v < min || v > max)
        return false;
    *out = v;
    return true;
}

}  // namespace dvrsim
