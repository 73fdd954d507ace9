/*
 * Converts between second counts and calendar fields, and holds the text helpers for parsing
 * numbers, trimming and safe display. The calendar accessors go through breakDown, which computes
 * the fields anew on each call, so nothing is cached and the stored instant stays the sole state.
 * The text helpers keep no state of their own, but toNumber resets errno.
 */
#include "DateTime.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Zu {

void DateTime::setNow() {
    seconds_ = int32_t(::time(nullptr));
    microseconds_ = 0;
}

bool DateTime::set(int32_t seconds, int32_t microseconds) {
    seconds_ = seconds;
    microseconds_ = microseconds;
    return true;
}

// Fields outside their usual range are carried over by the C library, not refused: 31 April
// becomes 1 May.
bool DateTime::setCalendar(int year, int month, int day, int hour, int minute, int second,
                           int microseconds, bool utc) {
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = utc ? 0 : -1;
    // UTC components are converted with timegm, which needs no time-zone
    // arithmetic; local ones with mktime, which applies the PC's zone rules.
    time_t result = utc ? ::timegm(&t) : ::mktime(&t);
    if (result == time_t(-1)) return false;
    seconds_ = int32_t(uint32_t(uint64_t(result)));
    microseconds_ = microseconds;
    return true;
}

// The _r functions fill a caller's struct instead of a shared static one, so threads do not
// overwrite each other's result.
struct tm DateTime::breakDown(bool utc) const {
    time_t t = seconds_;
    struct tm out {};
    if (utc) {
        ::gmtime_r(&t, &out);
    } else {
        ::localtime_r(&t, &out);
    }
    return out;
}

int DateTime::year(bool utc) const {
    return breakDown(utc).tm_year + 1900;
}
int DateTime::month(bool utc) const {
    return breakDown(utc).tm_mon + 1;
}
int DateTime::day(bool utc) const {
    return breakDown(utc).tm_mday;
}
int DateTime::hour(bool utc) const {
    return breakDown(utc).tm_hour;
}
int DateTime::minute(bool utc) const {
    return breakDown(utc).tm_min;
}
int DateTime::second(bool utc) const {
    return breakDown(utc).tm_sec;
}

// The text ends in a newline, which print relies on because fputs adds none. Milliseconds are cut,
// not rounded: 1999 microseconds show as 001.
std::string DateTime::toText(bool utc) const {
    struct tm t = breakDown(utc);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d\n", t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(milliseconds()));
    return text;
}

void DateTime::print(bool utc) const {
    fputs(toText(utc).c_str(), stdout);
}

namespace StringUtil {

// strtoll already stops at the 64-bit limits, so even a very long row of digits ends up at the int
// limit: "3000000000" gives 2147483647.
int leadingInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int(value);
}

int toNumber(const std::string& text, int base, bool* ok) {
    // strtol sets errno on failure but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    long value = ::strtol(begin, &end, base);
    // long is 64-bit here: the 32-bit range is checked explicitly.
    bool overflow = errno == ERANGE || value > INT_MAX || value < INT_MIN;
    if (overflow || (errno != 0 && value == 0)) {
        printf("Zu::StringUtil::toNumber strtol Error!! errno: %d\n", overflow ? ERANGE : errno);
        if (ok) *ok = false;
        return -1;
    }
    if (end == begin) {
        printf("Zu::StringUtil::toNumber str: %s has no digits!!\n", begin);
        if (ok) *ok = false;
        return -1;
    }
    // Text after the digits is accepted: "12abc" gives 12. As -1 is also a valid number, only *ok
    // tells it from a failure.
    if (ok) *ok = true;
    return int(value);
}

void trim(std::string& text) {
    size_t b = 0;
    while (b < text.size() && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    size_t e = text.size();
    // Stopping at b keeps blank text in range: for two spaces b and e are both 2, and the result
    // is empty.
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    text = text.substr(b, e - b);
}

std::string trimmed(std::string text) {
    trim(text);
    return text;
}

namespace {

// The length of the UTF-8 sequence that starts at `at` (1 to 4), or 0 when
// the bytes there are not one (overlong forms and surrogates included).
size_t utf8Length(const std::string& s, size_t at) {
    // Bytes are compared as unsigned, since char may be signed and 0xC3 would then be negative.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(at);
    size_t n;
    unsigned min;
    unsigned cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() - at < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    // `min` is the smallest code point that needs n bytes. C3 A9 gives 3 << 6 | 0x29 = 0xE9 and
    // passes; C0 80 gives 0, below 0x80, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string printable(const std::string& text, size_t maxCharacters) {
    std::string out;
    size_t characters = 0;
    for (size_t at = 0; at < text.size();) {
        // Tested before the next character is taken, so text of exactly maxCharacters gets no
        // "...". An escape counts as one character, though it is longer.
        if (characters == maxCharacters) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t n = utf8Length(text, at);
        // A bad byte is escaped alone and the scan resumes at the next one, so valid text right
        // after it still shows.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            ++at;
        } else if (c == '\\') {
            out += "\\\\";
            ++at;
        } else {
            out.append(text, at, n);
            at += n;
        }
        ++characters;
    }
    return out;
}

}  // namespace StringUtil
}  // namespace Zu
