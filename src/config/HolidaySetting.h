#pragma once

#include <array>
#include <cstdint>

#include "foundation/IniFile.h"

namespace DVR {

// This year's and next year's holidays (section "HOLIDAY"): 12 months of 31
// days each, one flag per day, days that a month lacks carried like the others.
struct HolidaySetting {
    static constexpr int kMonths = 12;
    static constexpr int kDays = 31;
    static constexpr int kCells = kMonths * kDays;

    std::array<uint8_t, kCells> current{};  // key "curHol"
    std::array<uint8_t, kCells> next{};     // key "nextHol"

    // month 1..12, day 1..31; anything else reads as false and is not written.
    static bool isHoliday(const std::array<uint8_t, kCells>& calendar, int month, int day);
    static void setHoliday(std::array<uint8_t, kCells>& calendar, int month, int day, bool on);

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const HolidaySetting&) const = default;
};

}  // namespace DVR
