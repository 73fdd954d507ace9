// The search pane's logic without windows: the time bar's cells, rows and
// mouse, the calendar's month grid and limits, and what replies and clicks
// do to the pane.
#include <gtest/gtest.h>

#include <vector>

#include "playback/CalendarModel.h"
#include "playback/SearchCache.h"
#include "playback/SearchPaneModel.h"
#include "playback/TimeBarModel.h"

namespace {

using playback::CalendarModel;
using playback::SearchCache;
using playback::SearchPaneModel;
using playback::TimeBarModel;

using Bytes = std::vector<uint8_t>;

// A day's minute map with `type` recorded in the minutes [from, to).
Bytes minuteMap(int from, int to, int type) {
    // 1440 minutes of 12 bytes each make 17280 bytes, so record i starts at i * 12.
    Bytes m(17280, 0);
    for (int i = 0; i < 1440; ++i) {
        uint8_t* r = &m[size_t(i) * 12];
        // Hour and minute are written in every record, recorded or not. Record 435, for example,
        // gets 7 and 15; byte 0 alone tells whether the minute has data.
        r[2] = uint8_t(i / 60);
        r[3] = uint8_t(i % 60);
        if (i >= from && i < to) {
            r[0] = 1;
            r[11] = uint8_t(type);
            r[10] = 0xA0;  // bits above the low four are not type bits
        }
    }
    return m;
}

TEST(TimeBarModelTest, CellsCombineTypesAndTheDayViewShowsTheHoursOr) {
    TimeBarModel bar;
    bar.setCell(0, 8, 10, 1);
    bar.setCell(0, 8, 50, 2);
    EXPECT_EQ(bar.value(0, 8), 3) << "types 1 and 2 in one hour";
    EXPECT_EQ(TimeBarModel::colourFor(bar.value(0, 8)), 0x00FF00u) << "green in the day view";
    EXPECT_EQ(bar.value(0, 9), -1);
    bool chosen = false;
    // The label column takes 25 pixels and each of the 24 hours 10, so the width is 265. The click
    // below at x = 110 falls in the middle of hour 8.
    const int width = 25 + 24 * 10;
    ASSERT_TRUE(bar.doubleClick(25 + 8 * 10 + 5, width, &chosen));
    EXPECT_TRUE(bar.minuteView());
    // The first double click only opens the hour's minutes. No time has been chosen yet, so the
    // flag stays false.
    EXPECT_FALSE(chosen);
    EXPECT_EQ(bar.selectedMinute(), 10) << "first recorded minute of the hour";
    // In the minute view the column passed to value() is a minute of the open hour. Column 10 is
    // therefore 8:10 with type 1, not hour 10.
    EXPECT_EQ(TimeBarModel::colourFor(bar.value(0, 10)), 0x0000FFu) << "blue";
    EXPECT_EQ(TimeBarModel::colourFor(bar.value(0, 50)), 0xFFFF00u) << "yellow";
    bar.setCell(0, 8, 10, -1);
    EXPECT_EQ(bar.cell(0, 8, 10), -1) << "type -1 empties";
    // The lower bits decide before the higher ones: 7 is green like 3, 5 is blue like 1, and 12 is
    // cyan like 4. A value of 0 is red and differs from -1, the grey of an empty cell.
    struct {
        int value;
        uint32_t rgb;
    } colours[] = {{-1, 0x808080}, {3, 0x00FF00}, {7, 0x00FF00},  {1, 0x0000FF}, {5, 0x0000FF},
                   {2, 0xFFFF00},  {4, 0x00FFFF}, {12, 0x00FFFF}, {8, 0xFF00FF}, {0, 0xFF0000}};
    for (const auto& c : colours)
        EXPECT_EQ(TimeBarModel::colourFor(c.value), c.rgb) << c.value;
}

TEST(TimeBarModelTest, FillingARowClearsItFirstAndSkipsRecordsOutsideTheDay) {
    TimeBarModel bar;
    bar.setCell(2, 23, 59, 8);  // left over from another day
    Bytes map = minuteMap(7 * 60, 7 * 60 + 30, 4);
    // A record with data naming hour 24 and one naming minute 60.
    map[100 * 12] = 1;
    // A cell is found from the hour and minute bytes, not from the record's position. Records 100
    // and 101 would be 1:40 and 1:41, so taking them by position would make the first recorded
    // column 1 instead of 7.
    map[100 * 12 + 2] = 24;
    map[101 * 12] = 1;
    map[101 * 12 + 3] = 60;
    bar.fillChannel(2, map.data(), map.size());
    EXPECT_EQ(bar.cell(2, 23, 59), -1) << "the row was cleared";
    EXPECT_EQ(bar.cell(2, 7, 0), 4);
    EXPECT_EQ(bar.cell(2, 7, 29), 4);
    EXPECT_EQ(bar.cell(2, 7, 30), -1);
    EXPECT_EQ(bar.firstRecordedColumn(), 7);
    // These 120 bytes hold ten records, 0:00 to 0:09, none with data. The cell at 7:00 is empty
    // afterwards because the row is cleared before it is filled.
    bar.fillChannel(2, map.data(), 12 * 10);  // a short map: only what is there is read
    EXPECT_EQ(bar.cell(2, 7, 0), -1);
}

TEST(TimeBarModelTest, PagesAndChannelCounts) {
    TimeBarModel bar;
    EXPECT_FALSE(bar.nextPage()) << "4 channels: one page";
    // A refused count must leave the old one in force, hence the check for 4 below.
    EXPECT_FALSE(bar.setChannelCount(17));
    EXPECT_EQ(bar.channelCount(), 4);
    ASSERT_TRUE(bar.setChannelCount(8));
    EXPECT_TRUE(bar.nextPage());
    EXPECT_EQ(bar.page(), 1);
    EXPECT_FALSE(bar.nextPage());
    EXPECT_TRUE(bar.previousPage());
    // A page holds four channels, so 8 channels give pages 0 and 1, and 16 give four pages.
    ASSERT_TRUE(bar.setChannelCount(16));
    EXPECT_EQ(bar.pageCount(), 4);
}

TEST(TimeBarModelTest, ClicksOnAWidgetWithoutColumnsAreIgnored) {
    TimeBarModel bar;
    bar.setCell(0, 3, 0, 1);
    bool chosen = false;
    // With a width of 40, (40 - 25) / 24 is 0 pixels a column, so dividing by the column width has
    // to be avoided just as for a width of 0.
    for (int width : {0, 10, 25, 40}) {  // 40: fewer pixels than 24 columns
        EXPECT_EQ(bar.columnAt(30, width), -1) << width;
        EXPECT_FALSE(bar.click(30, width)) << width;
        EXPECT_FALSE(bar.doubleClick(30, width, &chosen)) << width;
    }
    EXPECT_EQ(bar.columnAt(10, 265), -1) << "the label column";
    // Columns cover x from 25 to 264, so 265 is the first pixel beyond hour 23.
    EXPECT_EQ(bar.columnAt(25 + 240, 265), -1) << "past the last column";
    EXPECT_TRUE(bar.click(25 + 3 * 10 + 1, 265));
    EXPECT_EQ(bar.selectedHour(), 3);
    EXPECT_FALSE(bar.doubleClick(25 + 4 * 10 + 1, 265, &chosen)) << "an hour without records";
    EXPECT_FALSE(bar.minuteView());
}

TEST(CalendarModelTest, MonthGridsAndTheirRows) {
    CalendarModel cal;
    // March 2025 starts on a Saturday and has 31 days: six rows, the last
    // holding the 30th and 31st.
    ASSERT_TRUE(cal.setMonth(2025, 3));
    // Weekdays count from Sunday as 0. Six empty cells and 31 days make 37 cells, which need six
    // rows of seven.
    EXPECT_EQ(cal.firstWeekday(), 6);
    EXPECT_EQ(cal.rowsUsed(), 6);
    EXPECT_EQ(cal.dayAt(0, 6), 1);
    // Row 5, column 0 is cell 35. Taking off the six leading blanks and counting days from 1 gives
    // 35 - 6 + 1 = 30.
    EXPECT_EQ(cal.dayAt(5, 0), 30);
    EXPECT_EQ(cal.dayAt(5, 1), 31);
    EXPECT_EQ(cal.dayAt(5, 2), 0);
    // February 2015 starts on a Sunday and fills exactly four rows.
    ASSERT_TRUE(cal.setMonth(2015, 2));
    EXPECT_EQ(cal.rowsUsed(), 4);
    EXPECT_EQ(cal.daysInMonth(), 28);
    ASSERT_TRUE(cal.setMonth(2024, 2));
    EXPECT_EQ(cal.daysInMonth(), 29);
}

TEST(CalendarModelTest, YearsOutside1980To2099ChangeNothing) {
    CalendarModel cal;
    ASSERT_TRUE(cal.setMonth(2050, 6));
    for (int year : {1979, 2100, 0, -1})
        EXPECT_FALSE(cal.setMonth(year, 6)) << year;
    EXPECT_FALSE(cal.setMonth(2050, 13));
    EXPECT_EQ(cal.year(), 2050);
    EXPECT_TRUE(cal.setMonth(2099, 12));
    cal.setFocusedDay(31);
    EXPECT_FALSE(cal.moveFocus(1)) << "no 2100";
    EXPECT_EQ(cal.year(), 2099);
    ASSERT_TRUE(cal.setMonth(1980, 1));
    cal.setFocusedDay(1);
    // Seven days before 1 January 1980 lies in 1979, so the focus stays put. That is why the next
    // step of 31 days reaches exactly 1 February.
    EXPECT_FALSE(cal.moveFocus(-7));
    EXPECT_TRUE(cal.moveFocus(31));
    EXPECT_EQ(cal.month(), 2);
    EXPECT_EQ(cal.focusedDay(), 1);
}

TEST(CalendarModelTest, ClicksFindTheirDay) {
    CalendarModel cal;
    ASSERT_TRUE(cal.setMonth(2025, 3));
    const int w = 140, h = 140;  // cells of 20 x 20
    // The widget is divided into seven columns and seven rows, the top one for weekday names.
    // Point (125, 25) is column 6 in the first week row, which is 1 March.
    EXPECT_EQ(cal.dayAtPoint(6 * 20 + 5, 20 + 5, w, h), 1);
    EXPECT_EQ(cal.dayAtPoint(5, 5, w, h), 0) << "the weekday row";
    EXPECT_EQ(cal.dayAtPoint(5, 20 + 5, w, h), 0) << "an empty cell";
    EXPECT_EQ(cal.dayAtPoint(20 + 5, 6 * 20 + 5, w, h), 31);
    EXPECT_EQ(cal.dayAtPoint(10, 10, 0, 0), 0) << "a widget of size 0";
    EXPECT_EQ(cal.dayAtPoint(141, 30, w, h), 0);
}

class SearchPaneModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pane_.calendar().setMonth(2025, 3));
        // Marks are indexed by day minus 1.
        marks_[9] = marks_[10] = 1;  // the 10th and 11th
    }
    SearchPaneModel pane_;
    SearchCache cacheA_, cacheB_;
    uint8_t marks_[31] = {};
};

TEST_F(SearchPaneModelTest, RepliesAreDrawnOnlyForTheServerAndDateOnScreenAndAlwaysCached) {
    pane_.attach("A", cacheA_, 4);
    EXPECT_FALSE(pane_.onMonthData("B", 2025, 3, marks_, cacheB_)) << "another server";
    EXPECT_FALSE(pane_.calendar().marked(10));
    EXPECT_TRUE(cacheB_.hasMonth()) << "cached all the same";
    // The reply is from the attached server, but April is not the month on screen.
    EXPECT_FALSE(pane_.onMonthData("A", 2025, 4, marks_, cacheA_)) << "another month";
    EXPECT_TRUE(pane_.onMonthData("A", 2025, 3, marks_, cacheA_));
    EXPECT_TRUE(pane_.calendar().marked(11));

    EXPECT_FALSE(pane_.dayClicked(12).has_value()) << "a day without recordings";
    const auto request = pane_.dayClicked(10);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->day, 10);
    const Bytes map = minuteMap(7 * 60 + 15, 8 * 60, 1);
    EXPECT_FALSE(pane_.onRecordMap("A", 2025, 3, 11, 1, map.data(), map.size(), 4, cacheA_))
        << "a late reply for another day";
    EXPECT_EQ(pane_.timeBar().cell(0, 7, 20), -1);
    // Channels in replies count from 1 and time bar rows from 0, so channel 1 fills row 0.
    EXPECT_TRUE(pane_.onRecordMap("A", 2025, 3, 10, 1, map.data(), map.size(), 4, cacheA_));
    EXPECT_EQ(pane_.timeBar().cell(0, 7, 20), 1);
    EXPECT_EQ(pane_.timeBar().selectedHour(), 7) << "the first recorded hour";
    EXPECT_EQ(cacheA_.mapDay(), 10);
}

TEST_F(SearchPaneModelTest, AMonthChangeClearsTheDaySelection) {
    pane_.attach("A", cacheA_, 4);
    pane_.onMonthData("A", 2025, 3, marks_, cacheA_);
    ASSERT_TRUE(pane_.dayClicked(10).has_value());
    pane_.timeSelected(10, 35);
    EXPECT_EQ(pane_.selectionText(), "2025-03-10 10:35");
    const auto request = pane_.setMonth(4);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->month, 4);
    EXPECT_EQ(pane_.selectedDay(), 0);
    EXPECT_EQ(pane_.selectionText(), "");
    EXPECT_FALSE(pane_.searchStart().has_value()) << "no day: nothing to start";
    EXPECT_FALSE(pane_.setYear(2100).has_value());
    EXPECT_FALSE(pane_.setYear(1979).has_value());
    EXPECT_EQ(pane_.calendar().year(), 2025);
    // A year change keeps the month, so the request names April, which was set above.
    const auto y = pane_.setYear(2099);
    ASSERT_TRUE(y.has_value());
    EXPECT_EQ(y->year, 2099);
    EXPECT_EQ(y->month, 4);
}

TEST_F(SearchPaneModelTest, TheSearchStartsAtTheSelectedMinuteOverTheWholeDay) {
    pane_.attach("A", cacheA_, 4);
    pane_.onMonthData("A", 2025, 3, marks_, cacheA_);
    ASSERT_TRUE(pane_.dayClicked(10).has_value());
    pane_.timeSelected(10, 35);
    const auto s = pane_.searchStart();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->rangeBegin.toText(false), "2025-03-10 00:00:00.000\n");
    EXPECT_EQ(s->rangeEnd.toText(false), "2025-03-10 23:59:59.000\n");
    EXPECT_EQ(s->position.toText(false), "2025-03-10 10:35:00.000\n");
    // The cast comes before the multiplication because the milliseconds of a date in 2025 do not
    // fit in 32 bits.
    EXPECT_EQ(s->positionMs, int64_t(s->position.seconds()) * 1000);
}

TEST_F(SearchPaneModelTest, SwitchingServersRestoresEachOnesMarksAndTimeBar) {
    pane_.attach("A", cacheA_, 4);
    pane_.onMonthData("A", 2025, 3, marks_, cacheA_);
    pane_.dayClicked(10);
    const Bytes map = minuteMap(9 * 60, 9 * 60 + 5, 2);
    pane_.onRecordMap("A", 2025, 3, 10, 2, map.data(), map.size(), 4, cacheA_);
    pane_.attach("B", cacheB_, 16);  // nothing cached for B
    EXPECT_FALSE(pane_.calendar().marked(10));
    EXPECT_EQ(pane_.timeBar().cell(1, 9, 0), -1);
    EXPECT_EQ(pane_.timeBar().channelCount(), 16);
    // No reply follows this attach. The marks, the chosen day, the row and the selected hour must
    // all come back from A's cache.
    pane_.attach("A", cacheA_, 4);
    EXPECT_TRUE(pane_.calendar().marked(10));
    EXPECT_EQ(pane_.selectedDay(), 10);
    EXPECT_EQ(pane_.timeBar().cell(1, 9, 0), 2);
    EXPECT_EQ(pane_.timeBar().selectedHour(), 9);
    pane_.detach();
    EXPECT_EQ(pane_.attached(), "");
    EXPECT_FALSE(pane_.calendar().marked(10));
}

}  // namespace
