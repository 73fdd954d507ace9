#include <gtest/gtest.h>

#include "display/PaneZoom.h"

namespace {

using display::PaneRect;
using display::PaneZoom;

const PaneRect kDest{10, 20, 400, 300};  // where the picture is drawn in the pane

TEST(PaneZoom, WheelKeepsThePicturePointUnderThePointer) {
    const double points[][2] = {{210, 170}, {10, 20}, {409, 319}, {60, 250}, {350, 40}};
    for (const auto& pt : points) {
        SCOPED_TRACE(::testing::Message() << pt[0] << "," << pt[1]);
        PaneZoom z;
        for (double notches : {1.0, 2.0, 3.5, -1.0, 0.5}) {
            double beforeX = 0, beforeY = 0, afterX = 0, afterY = 0;
            z.pictureAt(pt[0], pt[1], kDest, &beforeX, &beforeY);
            z.zoomAt(notches, pt[0], pt[1], kDest);
            z.pictureAt(pt[0], pt[1], kDest, &afterX, &afterY);
            EXPECT_NEAR(afterX, beforeX, 1e-9);
            EXPECT_NEAR(afterY, beforeY, 1e-9);
            const PaneZoom::Window w = z.window();
            EXPECT_GE(w.x, 0);
            EXPECT_LE(w.x + w.width, 1 + 1e-12);
        }
    }
}

TEST(PaneZoom, FactorHeldBetweenOneAndMaximum) {
    PaneZoom z;
    z.zoomAt(-3, 100, 100, kDest);
    EXPECT_EQ(z.factor(), 1.0);
    EXPECT_FALSE(z.zoomed());
    z.zoomAt(100, 100, 100, kDest);
    EXPECT_EQ(z.factor(), PaneZoom::kMaxFactor);
    z.zoomAt(-100, 400, 300, kDest);
    EXPECT_EQ(z.factor(), 1.0);
    EXPECT_EQ(z.source(704, 480), (PaneZoom::SourceRect{0, 0, 704, 480}));
}

TEST(PaneZoom, SourceRectangleAndPanningClampedToThePicture) {
    PaneZoom z;
    // Two notches of 1.25 about the centre: 1.5625 x, the window centred.
    z.zoomAt(2, 210, 170, kDest);
    EXPECT_NEAR(z.factor(), 1.5625, 1e-12);
    EXPECT_EQ(z.source(704, 480), (PaneZoom::SourceRect{127, 86, 451, 307}));

    // Dragging right by the whole destination width shows the left edge.
    z.pan(400, 0, kDest);
    EXPECT_EQ(z.source(704, 480).x, 0);
    // Dragging far up-left shows the bottom right corner, never past it.
    z.pan(-5000, -5000, kDest);
    const auto s = z.source(704, 480);
    EXPECT_EQ(s.x + s.width, 704);
    EXPECT_EQ(s.y + s.height, 480);
    // A drag of 100 pane pixels moves the window by 100 / 400 / 1.5625 of the picture.
    z.pan(100, 0, kDest);
    EXPECT_NEAR(z.window().x, 1 - 1 / 1.5625 - 100.0 / 400 / 1.5625, 1e-12);

    z.reset();
    EXPECT_EQ(z.source(704, 480), (PaneZoom::SourceRect{0, 0, 704, 480}));
    // Not zoomed: dragging does nothing.
    z.pan(50, 50, kDest);
    EXPECT_EQ(z.source(704, 480), (PaneZoom::SourceRect{0, 0, 704, 480}));
    // An empty picture gives an empty source.
    EXPECT_EQ(z.source(0, 480), (PaneZoom::SourceRect{}));
}

}  // namespace
