/*
 * Keeps two yearly calendars as flat flag arrays, stored month after month with 31 cells each. Day
 * lookups go through one range check and one index formula, while load and save treat each
 * calendar as a plain list, so the formula also fixes the order in the document.
 */
#include "HolidaySetting.h"

#include "Encoding.h"

namespace DVR {

namespace {
constexpr const char* kSection = "HOLIDAY";

bool inCalendar(int month, int day) {
    return month >= 1 && month <= HolidaySetting::kMonths && day >= 1 &&
           day <= HolidaySetting::kDays;
}
// Valid only after inCalendar: 1 February is cell 31 and 31 December is cell 371, the last.
size_t cellOf(int month, int day) {
    return size_t((month - 1) * HolidaySetting::kDays + day - 1);
}
}  // namespace

bool HolidaySetting::isHoliday(const std::array<uint8_t, kCells>& calendar, int month, int day) {
    return inCalendar(month, day) && calendar[cellOf(month, day)] != 0;
}

void HolidaySetting::setHoliday(std::array<uint8_t, kCells>& calendar, int month, int day,
                                bool on) {
    if (inCalendar(month, day)) calendar[cellOf(month, day)] = on ? 1 : 0;
}

void HolidaySetting::load(const Zu::IniFile& store) {
    readList(store, kSection, "curHol", ListKind::Flag, current);
    readList(store, kSection, "nextHol", ListKind::Flag, next);
}

void HolidaySetting::save(Zu::IniFile& store) const {
    store.setString(kSection, "curHol", listText(ListKind::Flag, current));
    store.setString(kSection, "nextHol", listText(ListKind::Flag, next));
}

}  // namespace DVR
