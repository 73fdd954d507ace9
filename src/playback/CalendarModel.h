#pragma once

#include <array>
#include <cstdint>

#include <string>

namespace playback {

// The month calendar (CDvrCalendar) without a window: the shown month, the
// day marks (days with recordings), the 6 x 7 day cells (Sunday first) and
// the focused day that the arrow keys move. Years run from 1980 to 2099.
//
// Geometry: 7 rows and 7 columns of height / 7 and width / 7 pixels; row 0
// holds the weekday letters, rows 1..6 the days.
class CalendarModel {
  public:
    static constexpr int kFirstYear = 1980;
    static constexpr int kLastYear = 2099;
    static constexpr int kRows = 6;
    static constexpr int kColumns = 7;

    // The PC's current month (held to the years above).
    CalendarModel();

    // Shows day 1 of that month; false (nothing changed) outside 1980..2099
    // or for a month outside 1..12. The focused day stays where the month
    // has it.
    bool setMonth(int year, int month);
    int year() const { return year_; }
    int month() const { return month_; }
    int daysInMonth() const;
    // Weekday of the month's first day, 0 Sunday .. 6 Saturday.
    int firstWeekday() const;
    // Day rows the month uses (4 to 6).
    int rowsUsed() const;

    void setMark(int day, int value);  // day 1..31
    void setMarks(const uint8_t marks[31]);
    void clearMarks();
    bool marked(int day) const;
    // What a screen reader says of the marks: "Recorded days: 3, 4, 5", or
    // "No recorded days".
    std::string recordedDaysText() const;

    // The day drawn in a cell (row 0..5, column 0..6); 0 for an empty cell.
    int dayAt(int row, int column) const;
    // The cell of a day of the shown month; false for another day.
    bool cellOf(int day, int* row, int* column) const;
    // The day under a point of a widget of that size; 0 for the weekday row,
    // an empty cell, a point outside the cells or a widget too small to
    // have cells.
    int dayAtPoint(int x, int y, int width, int height) const;

    // The day whose time bar is shown (the last marked day clicked); 0 none.
    // A new month has none.
    int chosenDay() const { return chosen_; }
    void setChosenDay(int day);  // 0, or held to the month's days

    int focusedDay() const { return focused_; }
    void setFocusedDay(int day);  // held to the month's days
    // Arrow keys: the focused day moves by `days` (-7, -1, +1, +7) and the
    // shown month follows when it leaves the month. False when that would
    // leave 1980..2099.
    bool moveFocus(int days);

    static int daysIn(int year, int month);
    static int weekday(int year, int month, int day);  // 0 Sunday

  private:
    int year_ = 2000;
    int month_ = 1;
    int focused_ = 1;
    int chosen_ = 0;
    std::array<uint8_t, 31> marks_{};
};

}  // namespace playback
