#include "playback/CalendarModel.h"

#include <algorithm>
#include <ctime>

namespace playback {

int CalendarModel::daysIn(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month gives 0 days.
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int CalendarModel::weekday(int year, int month, int day) {
    // Zeller's rule in the Sunday-first form (Sakamoto).
    static const int kT[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day takes effect from March. For
    // 1 March 2024 the sum is 2518, and 2518 % 7 = 5, a Friday.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + kT[month - 1] + day) % 7;
}

CalendarModel::CalendarModel() {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    year_ = std::clamp(t.tm_year + 1900, kFirstYear, kLastYear);
    month_ = t.tm_mon + 1;
    focused_ = t.tm_mday;
}

bool CalendarModel::setMonth(int year, int month) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return false;
    if (year != year_ || month != month_) chosen_ = 0;
    year_ = year;
    month_ = month;
    focused_ = std::min(focused_, daysInMonth());
    return true;
}

void CalendarModel::setChosenDay(int day) {
    chosen_ = day <= 0 ? 0 : std::min(day, daysInMonth());
}

int CalendarModel::daysInMonth() const {
    return daysIn(year_, month_);
}

int CalendarModel::firstWeekday() const {
    return weekday(year_, month_, 1);
}

int CalendarModel::rowsUsed() const {
    // Rounds up to whole weeks: February 2026 starts on a Sunday, so (0 + 28 + 6) / 7 = 4.
    return (firstWeekday() + daysInMonth() + 6) / 7;
}

void CalendarModel::setMark(int day, int value) {
    if (day >= 1 && day <= 31) marks_[size_t(day - 1)] = value != 0;
}

void CalendarModel::setMarks(const uint8_t marks[31]) {
    for (int d = 0; d < 31; ++d)
        marks_[size_t(d)] = marks[d] != 0;
}

void CalendarModel::clearMarks() {
    marks_.fill(0);
}

bool CalendarModel::marked(int day) const {
    return day >= 1 && day <= 31 && marks_[size_t(day - 1)] != 0;
}

int CalendarModel::dayAt(int row, int column) const {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return 0;
    // In March 2024, which starts on a Friday, row 0 column 5 gives 1 and column 4 gives 0, an
    // empty cell.
    const int day = row * kColumns + column - firstWeekday() + 1;
    return day >= 1 && day <= daysInMonth() ? day : 0;
}

bool CalendarModel::cellOf(int day, int* row, int* column) const {
    if (day < 1 || day > daysInMonth()) return false;
    const int index = firstWeekday() + day - 1;
    *row = index / kColumns;
    *column = index % kColumns;
    return true;
}

int CalendarModel::dayAtPoint(int x, int y, int width, int height) const {
    const int cellWidth = width / kColumns;
    const int cellHeight = height / (kRows + 1);
    // Negative points must go here, as division would round -3 / 28 to column 0.
    if (cellWidth <= 0 || cellHeight <= 0 || x < 0 || y < 0) return 0;
    const int column = x / cellWidth;
    const int row = y / cellHeight - 1;
    if (row < 0 || row >= kRows || column >= kColumns) return 0;  // weekday row or outside
    return dayAt(row, column);
}

void CalendarModel::setFocusedDay(int day) {
    focused_ = std::clamp(day, 1, daysInMonth());
}

bool CalendarModel::moveFocus(int days) {
    // Works on copies, so a refused move changes nothing. From 3 March 2024, -7 gives day -4, and
    // February's 29 days make it the 25th.
    int year = year_, month = month_;
    int day = focused_ + days;
    while (day < 1) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        day += daysIn(year, month);
    }
    while (day > daysIn(year, month)) {
        day -= daysIn(year, month);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    if (year < kFirstYear || year > kLastYear) return false;
    const bool monthChanged = year != year_ || month != month_;
    year_ = year;
    month_ = month;
    focused_ = day;
    if (monthChanged) clearMarks();  // the marks were the old month's
    return true;
}

std::string CalendarModel::recordedDaysText() const {
    std::string days;
    for (int d = 1; d <= daysInMonth(); ++d)
        if (marked(d)) days += (days.empty() ? "" : ", ") + std::to_string(d);
    return days.empty() ? "No recorded days" : "Recorded days: " + days;
}

}  // namespace playback
