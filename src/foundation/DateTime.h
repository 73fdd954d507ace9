#pragma once

#include <cstdint>
#include <string>

namespace Zu {

// An instant: whole seconds since 1970-01-01 00:00:00 UTC plus microseconds.
// Calendar accessors break it down in UTC or in the PC's local time zone.
class DateTime {
  public:
    DateTime() = default;
    DateTime(int32_t seconds, int32_t microseconds)
        : seconds_(seconds), microseconds_(microseconds) {}

    void setNow();
    bool set(int32_t seconds, int32_t microseconds);
    // False (value unchanged) when the calendar time cannot be represented.
    bool setCalendar(int year, int month, int day, int hour, int minute, int second,
                     int microseconds, bool utc);

    int32_t seconds() const { return seconds_; }
    int32_t microseconds() const { return microseconds_; }
    int32_t milliseconds() const { return microseconds_ / 1000; }

    int year(bool utc) const;
    int month(bool utc) const;
    int day(bool utc) const;
    int hour(bool utc) const;
    int minute(bool utc) const;
    int second(bool utc) const;

    bool notEarlierThan(const DateTime& other) const {
        return seconds_ > other.seconds_ ||
               (seconds_ == other.seconds_ && microseconds_ >= other.microseconds_);
    }

    // "YYYY-MM-DD hh:mm:ss.mmm\n"
    std::string toText(bool utc) const;
    void print(bool utc) const;

    bool operator==(const DateTime&) const = default;

  private:
    struct tm breakDown(bool utc) const;

    int32_t seconds_ = 0;
    int32_t microseconds_ = 0;
};

namespace StringUtil {

// Guarded text-to-int conversion; -1 with *ok false on no digits or on a value
// outside the 32-bit range. `ok` may be null.
int toNumber(const std::string& text, int base, bool* ok);
// The number at the start of `text`, read as atoi reads it (leading blanks and
// a sign, decimal digits up to the first other character, 0 without digits)
// and held to the int range.
int leadingInt(const std::string& text);
// Removes leading and trailing isspace characters in place.
void trim(std::string& text);
std::string trimmed(std::string text);
// `text` as it may be shown from a file or a recorder that holds anything:
// control characters and bytes that are not UTF-8 become "\xNN" (a backslash
// "\\"), and more than `maxCharacters` characters end in "...".
std::string printable(const std::string& text, size_t maxCharacters = 64);

}  // namespace StringUtil

}  // namespace Zu
