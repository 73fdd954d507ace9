/*
 * Covers the text forms that settings take in the store: lists of numbers, addresses written as
 * signed integers, and the display texts of codes. The list tests run a value through readList or
 * an array through listText, where the ListKind decides how one element is read or written. The
 * address test goes both ways through the same store.
 */
#include <gtest/gtest.h>

#include <array>

#include "config/CodeText.h"
#include "config/Encoding.h"

namespace {

using DVR::ListKind;

Zu::IniFile storeWith(const std::string& value) {
    Zu::IniFile store;
    store.setString("S", "list", value);
    return store;
}

TEST(ListReading, PiecesFillFromTheFirstElementAndNeverPastTheEnd) {
    struct Case {
        const char* value;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"1 0 1 1", {1, 0, 1, 1}},
        {"0 0", {0, 0, 7, 7}},                // short: the rest keep their value
        {"1 1 1 1 0 0 0 0 0", {1, 1, 1, 1}},  // long: extra pieces ignored
        {"  1 \t 0   1  ", {1, 0, 1, 7}},     // runs of white space divide
        {"", {7, 7, 7, 7}},                   // empty changes nothing
    };
    for (const Case& c : cases) {
        // Filled with 7, which occurs in none of the values, so an element still holding 7 was not
        // written.
        std::array<int, 4> list;
        list.fill(7);
        DVR::readList(storeWith(c.value), "S", "list", ListKind::Flag, list);
        EXPECT_EQ(list, c.expected) << "value '" << c.value << "'";
    }
    std::array<int, 4> untouched{7, 7, 7, 7};
    DVR::readList(Zu::IniFile(), "S", "list", ListKind::Number, untouched);
    EXPECT_EQ(untouched, (std::array<int, 4>{7, 7, 7, 7}));
}

// Flag turns any nonzero number into 1, so "5" and "-1" both give 1 while "x" gives 0. Digit takes
// the leading character only: "12" gives 1, and "-4" gives 0 because a minus sign is no digit.
// Number keeps sign and size but stops at the largest int.
TEST(ListReading, ElementsReadAsWhatWritingKeeps) {
    std::array<int, 4> flags{};
    DVR::readList(storeWith("5 0 -1 x"), "S", "list", ListKind::Flag, flags);
    EXPECT_EQ(flags, (std::array<int, 4>{1, 0, 1, 0}));

    std::array<uint8_t, 4> digits{};
    DVR::readList(storeWith("12 9 3abc -4"), "S", "list", ListKind::Digit, digits);
    EXPECT_EQ(digits, (std::array<uint8_t, 4>{1, 9, 3, 0}));

    std::array<int, 3> numbers{};
    DVR::readList(storeWith("127 -3 99999999999"), "S", "list", ListKind::Number, numbers);
    EXPECT_EQ(numbers, (std::array<int, 3>{127, -3, 2147483647}));
}

// The separator also follows the last element, so lengths are exact multiples for one-character
// elements. 12 is written as 1 both as Flag and as Digit, for different reasons: nonzero, and
// first digit.
TEST(ListWriting, EachElementIsFollowedByItsSeparator) {
    const std::array<int, 3> values{12, 0, 3};
    EXPECT_EQ(DVR::listText(ListKind::Flag, values), "1 0 1 ");
    EXPECT_EQ(DVR::listText(ListKind::Digit, values), "1 0 3 ");
    EXPECT_EQ(DVR::listText(ListKind::Number, values, "  "), "12  0  3  ");
    std::array<int, 16> zeros{};
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "0  ";
    EXPECT_EQ(DVR::listText(ListKind::Number, zeros, "  "), sixteen);
}

TEST(Address, HighFirstOctetIsWrittenAsNegativeInteger) {
    struct Case {
        uint32_t address;
        const char* written;
    };
    const Case cases[] = {
        {DVR::ipv4(127, 255, 255, 255), "2147483647"}, {DVR::ipv4(128, 0, 0, 0), "-2147483648"},
        {DVR::ipv4(192, 168, 0, 100), "-1062731676"},  {DVR::ipv4(255, 255, 255, 0), "-256"},
        {DVR::ipv4(10, 0, 0, 1), "167772161"},
    };
    for (const Case& c : cases) {
        Zu::IniFile store;
        DVR::writeAddress(store, "NETWORK", "ip", c.address);
        EXPECT_EQ(store.getString("NETWORK", "ip", ""), c.written);
        EXPECT_EQ(DVR::readAddress(store, "NETWORK", "ip", 0), c.address);
    }
}

// The code tables have gaps, so a code between two known ones, such as frame rate 5 or size 3,
// gives an empty text just as one past the end does. An unknown pre-alarm code gives "None"
// instead. frameRateCode searches the other way and returns -1 for a rate that is not in the
// table.
TEST(CodeText, TablesAndUnknownCodes) {
    EXPECT_STREQ(DVR::frameRateText(4), "1.88");
    EXPECT_STREQ(DVR::frameRateText(20), "25");
    EXPECT_STREQ(DVR::frameRateText(24), "1.56");
    EXPECT_STREQ(DVR::frameRateText(5), "");
    EXPECT_STREQ(DVR::frameRateText(-1), "");
    EXPECT_STREQ(DVR::frameRateText(25), "");
    EXPECT_STREQ(DVR::sizeText(2), "352x240");
    EXPECT_STREQ(DVR::sizeText(10), "704x576");
    EXPECT_STREQ(DVR::sizeText(3), "");
    EXPECT_STREQ(DVR::sizeText(13), "");
    EXPECT_STREQ(DVR::qualityText(4), "Lowest");
    EXPECT_STREQ(DVR::qualityText(5), "");
    EXPECT_STREQ(DVR::preAlarmText(1), "5 Sec");
    EXPECT_STREQ(DVR::preAlarmText(2), "None");
    EXPECT_STREQ(DVR::postAlarmText(11), "1 Min");
    EXPECT_STREQ(DVR::postAlarmText(16), "Continue");
    EXPECT_STREQ(DVR::postAlarmText(17), "");
    EXPECT_STREQ(DVR::alarmTypeText(0), "N/O");
    EXPECT_STREQ(DVR::alarmTypeText(1), "N/C");
    EXPECT_EQ(DVR::frameRateCode(15), 1);
    EXPECT_EQ(DVR::frameRateCode(7.5), 2);
    EXPECT_EQ(DVR::frameRateCode(12.5), 21);
    EXPECT_EQ(DVR::frameRateCode(14), -1);
}

}  // namespace
