/*
 * Keeps a weekly grid in one flat array, row after row, and stores it as a digit list. The section
 * name joins the derived class's prefix and the index, so the index must be set before load or
 * save.
 */
#include "Schedule.h"

#include "Encoding.h"

namespace DVR {

namespace {
constexpr const char* kScheduleKey = "schedule";

bool inGrid(int row, int hour) {
    return row >= 0 && row < Schedule::kRows && hour >= 0 && hour < Schedule::kHours;
}
}  // namespace

std::string Schedule::sectionName() const {
    return DVR::sectionName(sectionPrefix(), index_);
}

uint8_t Schedule::cell(int row, int hour) const {
    // Row 2, hour 5 is element 2 * 24 + 5 = 53.
    return inGrid(row, hour) ? cells[size_t(row * kHours + hour)] : 0;
}

void Schedule::setCell(int row, int hour, uint8_t value) {
    if (inGrid(row, hour)) cells[size_t(row * kHours + hour)] = value;
}

void Schedule::load(const Zu::IniFile& store) {
    readList(store, sectionName(), kScheduleKey, ListKind::Digit, cells);
}

void Schedule::save(Zu::IniFile& store) const {
    store.setString(sectionName(), kScheduleKey, listText(ListKind::Digit, cells));
}

}  // namespace DVR
