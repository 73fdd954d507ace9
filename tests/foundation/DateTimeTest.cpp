/*
 * Checks conversion between calendar fields and seconds since 1970 in several time zones, the text
 * form and ordering of times, and the number and trimming helpers for text. Zone tests change TZ
 * for the whole process, so a scope object puts it back after each case. The two number readers
 * differ on bad input: leadingInt returns 0 or the nearest int limit, whereas toNumber reports
 * failure and prints a line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "foundation/DateTime.h"

namespace {

// Sets TZ for the scope of one test and restores it afterwards.
class ZoneScope {
  public:
    // The old value is copied into a string first, because setenv may invalidate the pointer that
    // getenv returned. tzset makes the C library take up the new zone.
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // An unset TZ is unset again rather than set to "", as the two mean different things: unset
    // selects the system's zone, empty selects UTC.
    ~ZoneScope() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

// Builds the same instant once from UTC fields and once from local fields, and expects equal
// seconds. Kolkata is 5:30 ahead, so 13:45 reads 19:15; New York in May is 4 hours behind, so it
// reads 9:45.
TEST(DateTimeTest, OneInstantInThreeZones) {
    // 2009-05-01 13:45:07 UTC
    const int32_t kSeconds = 1241185507;
    struct {
        const char* zone;
        int localHour;
        int localMinute;
    } cases[] = {{"UTC", 13, 45}, {"Asia/Kolkata", 19, 15}, {"America/New_York", 9, 45}};
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so TZ is restored before the next zone is set.
        ZoneScope zone(c.zone);
        Zu::DateTime utc;
        ASSERT_TRUE(utc.setCalendar(2009, 5, 1, 13, 45, 7, 0, true));
        EXPECT_EQ(utc.seconds(), kSeconds) << c.zone;
        EXPECT_EQ(utc.hour(true), 13);
        EXPECT_EQ(utc.hour(false), c.localHour) << c.zone;
        EXPECT_EQ(utc.minute(false), c.localMinute) << c.zone;

        Zu::DateTime local;
        ASSERT_TRUE(local.setCalendar(2009, 5, 1, c.localHour, c.localMinute, 7, 0, false));
        EXPECT_EQ(local.seconds(), kSeconds)
            << c.zone << ": local components name the same instant";
    }
}

TEST(DateTimeTest, TextFormAndOrdering) {
    // The second argument counts microseconds. 999999 is cut to 999 milliseconds, not rounded up
    // to the next second.
    Zu::DateTime t(0, 999999);
    EXPECT_EQ(t.toText(true), "1970-01-01 00:00:00.999\n");
    EXPECT_EQ(t.milliseconds(), 999);

    Zu::DateTime a, b;
    a.setNow();
    b = a;
    // Equal times are "not earlier" in both directions.
    EXPECT_TRUE(a.notEarlierThan(b));
    EXPECT_TRUE(b.notEarlierThan(a));
    // One microsecond decides the order here. Both checks below can hold only if setNow stored
    // whole seconds, since a fraction in a would place it at or after later.
    Zu::DateTime later(a.seconds(), 1);
    EXPECT_TRUE(later.notEarlierThan(a));
    EXPECT_FALSE(a.notEarlierThan(later));
}

// The atoi-like reading of the numbers in stored files and recorder texts.
TEST(StringUtilTest, LeadingIntTable) {
    const struct {
        const char* text;
        // Reading stops at the first character that does not fit, so "0x10" gives 0. Values
        // outside int are clamped. The lower limit is written as -2147483647 - 1 because
        // 2147483648 does not fit in an int literal.
        int value;
    } cases[] = {
        {" 42abc", 42},
        {"+7", 7},
        {"-17 x", -17},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zu::StringUtil::leadingInt(c.text), c.value) << c.text;
}

// Unlike leadingInt, text without digits or out of range gives -1 and ok = false. Since -1 is also
// a valid number, ok is what tells them apart. Where long has 64 bits, strtol accepts 2147483648,
// so the int range needs a check of its own.
TEST(StringUtilTest, ToNumberTable) {
    struct {
        const char* text;
        int base;
        int value;
        bool ok;
        // Text expected on standard output; null means that nothing may be printed.
        const char* line;
    } cases[] = {
        {" 42abc", 10, 42, true, nullptr},
        {"-17", 10, -17, true, nullptr},
        {"ff", 16, 255, true, nullptr},
        {"2147483647", 10, 2147483647, true, nullptr},
        {"-2147483648", 10, -2147483647 - 1, true, nullptr},
        {"abc", 10, -1, false, "has no digits!!"},
        {"", 10, -1, false, "has no digits!!"},
        {"99999999999", 10, -1, false, "strtol Error!!"},
        {"2147483648", 10, -1, false, "strtol Error!!"},
        {"-2147483649", 10, -1, false, "strtol Error!!"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // Starts as the opposite of the expected value, so a toNumber that never wrote the flag
        // would be noticed.
        bool ok = !c.ok;
        int v = Zu::StringUtil::toNumber(c.text, c.base, &ok);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << c.text << ": " << out;
        } else {
            EXPECT_TRUE(out.empty()) << c.text;
        }
    }
    EXPECT_EQ(Zu::StringUtil::toNumber("7", 10, nullptr), 7) << "the ok flag may be absent";
}

TEST(StringUtilTest, TrimKeepsInnerBlanks) {
    std::string s = "  a b \r\n";
    Zu::StringUtil::trim(s);
    EXPECT_EQ(s, "a b");
    // A string of blanks alone must end up empty, with no search running past its ends.
    std::string blank = " \t\v\f ";
    Zu::StringUtil::trim(blank);
    EXPECT_EQ(blank, "");
}

}  // namespace
