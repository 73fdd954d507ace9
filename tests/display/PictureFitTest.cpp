#include <gtest/gtest.h>

#include "display/PictureFit.h"

namespace {

using display::PaneRect;

TEST(PictureFit, DestinationByScreenMode) {
    struct Case {
        int mode, paneW, paneH, picW, picH;
        PaneRect expected;
    } cases[] = {
        // Trimmed to multiples of 4 x 3, the spare split around the picture.
        {0, 803, 601, 704, 480, {1, 0, 800, 600}},
        {0, 800, 600, 704, 480, {0, 0, 800, 600}},
        {0, 359, 245, 704, 480, {1, 1, 356, 243}},
        // Trimmed to multiples of 16 x 9.
        {1, 650, 370, 704, 480, {5, 0, 640, 369}},
        {1, 1920, 1080, 704, 480, {0, 0, 1920, 1080}},
        // Full: the whole pane, whatever the picture.
        {2, 803, 601, 704, 480, {0, 0, 803, 601}},
        // Original: the picture's own size, centred, only when it fits both ways.
        {3, 800, 600, 704, 480, {48, 60, 704, 480}},
        {3, 600, 400, 704, 480, {0, 0, 600, 400}},
        {3, 800, 470, 704, 480, {0, 0, 800, 470}},
        {3, 704, 480, 704, 480, {0, 0, 704, 480}},
        {3, 705, 481, 704, 480, {0, 0, 704, 480}},
        // An unknown mode draws over the whole pane; an empty pane gets nothing.
        {7, 320, 240, 704, 480, {0, 0, 320, 240}},
        {2, 0, 240, 704, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << c.paneW << "x" << c.paneH);
        EXPECT_EQ(display::fitPicture(c.mode, c.paneW, c.paneH, c.picW, c.picH), c.expected);
    }
}

}  // namespace
