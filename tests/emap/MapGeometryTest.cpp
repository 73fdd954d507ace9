// Where a map picture and its items lie in a frame, the scroll ranges, the
// thumbnail's rectangle and its commands, and the list's fitted pictures.
#include <gtest/gtest.h>

#include "emap/MapGeometry.h"
#include "emap/MapThumbnailInput.h"

namespace {

using namespace MapGeometry;

TEST(MapGeometryTest, ASmallPictureIsCentredWithoutScrollBars) {
    const Layout l = layout(400, 300, 600, 500);
    EXPECT_EQ(l.originX, 100);
    EXPECT_EQ(l.originY, 100);
    EXPECT_FALSE(l.horizontal.scrolls);
    EXPECT_FALSE(l.vertical.scrolls);
    // An item at (10, 20) of the picture is drawn at (110, 120); a drop at
    // window (150, 150) lands on picture (50, 50).
    EXPECT_EQ(toWindow(10, l.originX, 0), 110);
    EXPECT_EQ(toWindow(20, l.originY, 0), 120);
    EXPECT_EQ(toPicture(150, l.originX, 0), 50);
    EXPECT_EQ(toPicture(150, l.originY, 0), 50);
    EXPECT_FALSE(thumbnailPlacement(l, 400, 300, 600).has_value());
}

TEST(MapGeometryTest, ScrollRangesFollowTheDivisorRule) {
    struct Case {
        int picture, window;
        Axis want;
    };
    const Case cases[] = {
        {1000, 600, {true, 400, 40, 440}},  // 400 / 10
        {1000, 989, {true, 11, 1, 12}},     // 11 is prime: d = 11
        {1000, 995, {true, 5, 1, 6}},       // below 10: the overflow itself
        {1000, 880, {true, 120, 12, 132}},  // 120 / 10
        {1000, 867, {true, 133, 7, 140}},   // 133 = 19 * 7: d = 19
        {600, 600, {false, 0, 0, 0}},      {300, 600, {false, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(axis(c.picture, c.window), c.want) << c.picture << " in " << c.window;
    const Layout l = layout(1000, 300, 600, 500);
    EXPECT_EQ(l.originX, 0);
    EXPECT_EQ(l.originY, 100) << "centred along the axis that fits";
    EXPECT_EQ(clampScroll(-5, l.horizontal), 0);
    EXPECT_EQ(clampScroll(900, l.horizontal), 400);
    EXPECT_EQ(clampScroll(50, l.vertical), 0) << "no scrolling where it fits";
}

TEST(MapGeometryTest, TheThumbnailShowsTheVisiblePartInRed) {
    // A 1500 x 1000 picture in a 600 x 400 window, scrolled to (300, 200).
    const Layout l = layout(1500, 1000, 600, 400);
    const auto place = thumbnailPlacement(l, 1500, 1000, 600);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, (Rect{449, 1, 150, 100}));
    EXPECT_EQ(thumbnailViewRect(300, 200, 600, 400, 1500, 1000, 150, 100), (Rect{30, 20, 60, 40}));
    // Scrolled to the far corner the rectangle stays inside the thumbnail.
    EXPECT_EQ(thumbnailViewRect(900, 600, 600, 400, 1500, 1000, 150, 100), (Rect{90, 60, 60, 40}));
    // A window taller than the picture: the height is limited to the thumbnail.
    EXPECT_EQ(thumbnailViewRect(0, 0, 600, 1200, 1500, 1000, 150, 100), (Rect{0, 0, 60, 100}));
}

TEST(MapGeometryTest, ThumbnailCommandsScrollTheMap) {
    const Layout l = layout(1500, 1000, 600, 400);  // overflow 900 x 600
    EXPECT_EQ(scrollByThumbnail({300, 200}, 10, -5, l, 1500), (Scroll{400, 150}));
    EXPECT_EQ(scrollByThumbnail({850, 10}, 30, -5, l, 1500), (Scroll{900, 0})) << "clamped";
    // A click centres the view on that spot: (75, 50) is picture (750, 500).
    EXPECT_EQ(centreByThumbnail(75, 50, 600, 400, l, 1500), (Scroll{450, 300}));
    EXPECT_EQ(centreByThumbnail(0, 0, 600, 400, l, 1500), (Scroll{0, 0}));
}

TEST(MapGeometryTest, ADragInTheThumbnailMovesByTheStepsSinceTheLastPoint) {
    MapThumbnailInput input;
    using Kind = MapThumbnailInput::Command::Kind;
    input.press(40, 30, true);
    EXPECT_EQ(input.mode(), MapThumbnailInput::Mode::kDragging);
    EXPECT_EQ(input.move(45, 30, true), (MapThumbnailInput::Command{Kind::kMove, 5, 0}));
    EXPECT_EQ(input.move(50, 32, true), (MapThumbnailInput::Command{Kind::kMove, 5, 2}))
        << "not 10 again from the press";
    EXPECT_EQ(input.move(60, 40, false), MapThumbnailInput::Command{}) << "outside: nothing";
    EXPECT_EQ(input.release(52, 32, true), (MapThumbnailInput::Command{Kind::kMove, 2, 0}));
    EXPECT_EQ(input.mode(), MapThumbnailInput::Mode::kNone);

    input.press(10, 10, false);
    EXPECT_EQ(input.move(20, 20, true), MapThumbnailInput::Command{})
        << "a plain press does not drag";
    EXPECT_EQ(input.release(12, 14, true), (MapThumbnailInput::Command{Kind::kCentre, 12, 14}));
    input.press(10, 10, false);
    EXPECT_EQ(input.release(200, 14, false), MapThumbnailInput::Command{});
}

TEST(MapGeometryTest, PicturesAreFittedIntoTheListSquareWithoutEnlarging) {
    EXPECT_EQ(fitInto(800, 400, 80, 80), (Rect{0, 20, 80, 40}));
    EXPECT_EQ(fitInto(300, 600, 80, 80), (Rect{20, 0, 40, 80}));
    EXPECT_EQ(fitInto(40, 20, 80, 80), (Rect{20, 30, 40, 20}));
    EXPECT_EQ(fitInto(0, 20, 80, 80), Rect{});
}

TEST(MapGeometryTest, ItemPositionsOutsideThePictureAreMovedIn) {
    EXPECT_EQ(clampItemCoordinate(100, 400), 100);
    EXPECT_EQ(clampItemCoordinate(399, 400), 399);
    EXPECT_EQ(clampItemCoordinate(400, 400), 368);
    EXPECT_EQ(clampItemCoordinate(-1, 400), 0);
    EXPECT_EQ(clampItemCoordinate(50, 20), 0) << "a picture smaller than the icon";
}

}  // namespace
