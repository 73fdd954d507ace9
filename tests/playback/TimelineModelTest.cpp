// The time bar as a timeline: where x lies in time and time in x (the
// playhead), the scrub and Shift drags, and the wheel's zoom.
#include <gtest/gtest.h>

#include "playback/TimelineModel.h"

namespace {

using playback::TimeBarModel;
using playback::TimelineModel;

// A bar 25 + 24 x 20 = 505 pixels wide: hours of 20 pixels, minutes of 8.
constexpr int kDayWidth = 25 + 24 * 20;
constexpr int kMinuteWidth = 25 + 60 * 8;

TEST(Timeline, PositionAndTimeMapBothWaysInEachView) {
    struct Case {
        bool minuteView;
        int hour;    // the minute view's hour
        int x;       // a point on the bar
        int second;  // the second of the day there (-1 none)
        int backX;   // where that second is drawn
    };
    const Case cases[] = {
        {false, 0, 25, 0, 25},                   // the grid's left edge
        {false, 0, 24, -1, -1},                  // the label column
        {false, 0, 35, 1800, 35},                // half through hour 0
        {false, 0, 25 + 10 * 20, 36000, 225},    // 10:00
        {false, 0, 25 + 10 * 20 + 5, 36900, 230},  // 10:15
        {false, 0, kDayWidth - 1, 86220, 504},   // the last pixel: 23:57
        {false, 0, kDayWidth, -1, -1},           // past the grid
        {true, 10, 25, 36000, 25},               // 10:00 in hour 10's minutes
        {true, 10, 25 + 35 * 8 + 4, 38130, 309},  // 10:35:30
        {true, 10, kMinuteWidth - 1, 39592, 503},  // 10:59:52
        {true, 23, 25 + 59 * 8 + 7, 86392, 503},  // the day's last seconds
    };
    for (const Case& c : cases) {
        TimeBarModel bar;
        bar.setSelectedHour(c.hour);
        if (c.minuteView) {
            ASSERT_TRUE(bar.zoomIn(25 + c.hour * 20, kDayWidth));
        }
        const int width = c.minuteView ? kMinuteWidth : kDayWidth;
        EXPECT_EQ(TimelineModel::secondAt(bar, c.x, width), c.second) << c.x;
        if (c.second >= 0) {
            EXPECT_EQ(TimelineModel::xOf(bar, c.second, width), c.backX) << c.x;
        }
    }
    // The minute view shows its own hour only.
    TimeBarModel bar;
    bar.zoomIn(25 + 10 * 20, kDayWidth);
    EXPECT_EQ(TimelineModel::xOf(bar, 9 * 3600 + 59 * 60, kMinuteWidth), -1);
    EXPECT_EQ(TimelineModel::xOf(bar, 11 * 3600, kMinuteWidth), -1);
    EXPECT_EQ(TimelineModel::xOf(bar, 86400, kDayWidth), -1);
    EXPECT_EQ(TimelineModel::secondAt(bar, 100, 20), -1) << "a bar too small for its columns";
}

TEST(Timeline, RowsNameTheChannelsOfThePage) {
    TimeBarModel bar;
    ASSERT_TRUE(bar.setChannelCount(8));
    // Five rows of 20 pixels: the header, then channels 1 to 4.
    EXPECT_EQ(TimelineModel::channelAt(bar, 10, 100), -1);
    EXPECT_EQ(TimelineModel::channelAt(bar, 20, 100), 0);
    EXPECT_EQ(TimelineModel::channelAt(bar, 99, 100), 3);
    EXPECT_EQ(TimelineModel::channelAt(bar, 100, 100), -1);
    ASSERT_TRUE(bar.nextPage());
    EXPECT_EQ(TimelineModel::channelAt(bar, 45, 100), 5);
    ASSERT_TRUE(bar.setChannelCount(3));  // the fourth row is empty
    EXPECT_EQ(TimelineModel::channelAt(bar, 65, 100), 2);
    EXPECT_EQ(TimelineModel::channelAt(bar, 85, 100), -1);
}

TEST(Timeline, ADragScrubsAShiftDragChoosesTheRange) {
    TimelineModel t;
    // A click is a seek to its second.
    t.press(36000, false);
    EXPECT_EQ(t.release(36000), TimelineModel::Release::kSeek);
    EXPECT_EQ(t.seekSecond(), 36000);
    // A drag moves the playhead's ghost and seeks where it ends; off the
    // grid it keeps its last second.
    t.press(36000, false);
    EXPECT_TRUE(t.move(37000));
    EXPECT_EQ(t.drag(), TimelineModel::Drag::kScrub);
    EXPECT_EQ(t.dragSecond(), 37000);
    EXPECT_FALSE(t.move(-1));
    EXPECT_EQ(t.release(-1), TimelineModel::Release::kSeek);
    EXPECT_EQ(t.seekSecond(), 37000);
    EXPECT_FALSE(t.hasRange());
    // A Shift drag, either way, is the range [earlier, later).
    t.press(40000, true);
    t.move(39000);
    EXPECT_EQ(t.release(38000), TimelineModel::Release::kRange);
    EXPECT_EQ(t.rangeFrom(), 38000);
    EXPECT_EQ(t.rangeTo(), 40000);
    // A Shift click alone changes nothing; a press off the grid nothing.
    t.press(50000, true);
    EXPECT_EQ(t.release(50000), TimelineModel::Release::kNothing);
    EXPECT_EQ(t.rangeFrom(), 38000);
    t.press(-1, false);
    EXPECT_EQ(t.release(100), TimelineModel::Release::kNothing);
    // Ranges are held to the day and ordered; an empty one clears it.
    t.setRange(90000, 86000);
    EXPECT_EQ(t.rangeFrom(), 86000);
    EXPECT_EQ(t.rangeTo(), 86400);
    t.setRange(5, 5);
    EXPECT_FALSE(t.hasRange());
    t.setPlayhead(86400);
    EXPECT_EQ(t.playhead(), -1);
}

TEST(Timeline, TheWheelOpensTheHourUnderThePointerRecordedOrNot) {
    TimeBarModel bar;
    bar.setCell(0, 7, 12, 1);
    EXPECT_TRUE(bar.zoomIn(25 + 7 * 20 + 3, kDayWidth));
    EXPECT_TRUE(bar.minuteView());
    EXPECT_EQ(bar.selectedHour(), 7);
    EXPECT_EQ(bar.selectedMinute(), 12) << "at its first recorded minute";
    EXPECT_FALSE(bar.zoomIn(30, kMinuteWidth)) << "already in the minute view";
    EXPECT_TRUE(bar.rightClick());
    EXPECT_TRUE(bar.zoomIn(25 + 15 * 20, kDayWidth)) << "an hour without recordings opens too";
    EXPECT_EQ(bar.selectedHour(), 15);
    EXPECT_EQ(bar.selectedMinute(), 0);
    bar.rightClick();
    EXPECT_FALSE(bar.zoomIn(10, kDayWidth)) << "the label column";
}

}  // namespace
