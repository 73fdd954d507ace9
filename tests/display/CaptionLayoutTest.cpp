// Where a pane's captions go: the font by the pane's size, the event word
// kept whole beside a shortened name, the bottom band, the emergency
// caption's size and the recording's time.
#include <gtest/gtest.h>

#include "display/CaptionLayout.h"

namespace {

using namespace display;

TEST(CaptionLayout, TheFontShrinksFromAboutSixBySixOn) {
    // Panes of a 1075 x 924 wall.
    const struct {
        int grid;
        int size;
    } cases[] = {{1, 16}, {4, 16}, {5, 15}, {6, 12}, {8, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(captionPixelSize(1075 / c.grid, 924 / c.grid), c.size) << c.grid << "x" << c.grid;
    EXPECT_EQ(captionPixelSize(40, 30), 9) << "never below 9";
}

TEST(CaptionLayout, TheEventWordKeepsItsWidthAndTheNameIsShortenedBeforeIt) {
    const struct {
        int pane, name, event;
        bool eventShown;
        int nameBox;  // the name's box width
    } cases[] = {
        {268, 60, 50, true, 268 - 8 - 50 - 6},    // both fit
        {268, 300, 50, true, 268 - 8 - 50 - 6},   // the name shortened before the event
        {134, 150, 50, true, 134 - 8 - 50 - 6},   // a small pane: still both
        {70, 150, 50, false, 70 - 8},             // no room for both: the name
        {268, 0, 50, true, 268 - 8 - 50 - 6},     // no name: the event alone
        {268, 60, 0, false, 268 - 8},             // no event
    };
    for (const auto& c : cases) {
        const TopBand t = layoutTopBand(c.pane, 14, c.name, c.event);
        EXPECT_EQ(t.eventShown, c.eventShown) << c.pane << " " << c.name;
        EXPECT_EQ(t.name.width, c.nameBox) << c.pane << " " << c.name;
        if (t.eventShown) {
            EXPECT_EQ(t.event.width, c.event);
            EXPECT_EQ(t.event.x + t.event.width, c.pane - 4) << "right-aligned";
            if (c.name > 0) EXPECT_LE(t.name.x + t.name.width, t.event.x - 6) << "no collision";
        }
        EXPECT_EQ(t.band.width, c.pane);
        EXPECT_EQ(t.band.height, 18);
    }
}

TEST(CaptionLayout, TheStatusKeepsItsWidthAndTheDateTimeGivesWay) {
    const BottomBand b = layoutBottomBand(134, 115, 11, 110, 40);
    EXPECT_EQ(b.band.y, 115 - 15);
    EXPECT_EQ(b.status.x + b.status.width, 134 - 4);
    EXPECT_EQ(b.status.width, 40);
    EXPECT_LE(b.dateTime.x + b.dateTime.width, b.status.x - 6);
    const BottomBand alone = layoutBottomBand(268, 231, 14, 150, 0);
    EXPECT_EQ(alone.status.width, 0);
    EXPECT_EQ(alone.dateTime.width, 268 - 8);
}

TEST(CaptionLayout, TheLargestSizeThatFitsIsTaken) {
    // A text 10 pixels wide per pixel of size.
    auto widest = [](int size) { return size * 10; };
    EXPECT_EQ(fitPixelSize(widest, 200, 20, 8), 20);
    EXPECT_EQ(fitPixelSize(widest, 125, 20, 8), 12);
    EXPECT_EQ(fitPixelSize(widest, 30, 20, 8), 8) << "the smallest, then it wraps";
}

TEST(CaptionLayout, RecordingTimeText) {
    EXPECT_EQ(recordingText(0), "REC 00:00");
    EXPECT_EQ(recordingText(75), "REC 01:15");
    EXPECT_EQ(recordingText(3599), "REC 59:59");
    EXPECT_EQ(recordingText(3600 + 62), "REC 1:01:02");
    EXPECT_EQ(recordingText(-5), "REC 00:00");
}

}  // namespace
