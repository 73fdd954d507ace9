// What a pane draws over its picture, by its pixels, at the sizes of a 4 x 4
// and an 8 x 8 wall (panes of a 1075 x 924 wall): captions that keep clear of
// each other and shrink on small panes, the recording's REC mark, and an
// emergency call's caption that fits its pane with the border flashing.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>

#include "PaneTestMedia.h"
#include "display/CPane.h"
#include "display/PaneOverlay.h"

namespace {

using display_test::countNear;
using display_test::showFrame;

const char* const kDark = "color=c=0x303030";

struct Size {
    const char* wall;
    int width, height;
};
const Size kSizes[] = {{"4x4", 1075 / 4, 924 / 4}, {"8x8", 1075 / 8, 924 / 8}};

std::unique_ptr<CPane> paneOf(const Size& s) {
    auto pane = std::make_unique<CPane>(0, RendererKind::Gdi);
    pane->resize(s.width, s.height);
    pane->setNoLeftBorder(true);
    pane->setNoTopBorder(true);
    pane->setShowDateTime(false);
    return pane;
}

QImage grabOf(CPane& pane) { return pane.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The columns (left, right) and rows (top, bottom) holding `color` in `box`;
// left > right when none.
QRect extentOf(const QImage& image, const QRect& box, QColor color, int tolerance = 40) {
    int left = box.right() + 1, right = box.left() - 1, top = box.bottom() + 1, bottom = box.top() - 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (countNear(image, QRect(x, y, 1, 1), color, tolerance)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

class PaneOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(display_test::stream(kDark).empty()); }
};

TEST_F(PaneOverlayTest, ALongNameIsShortenedBeforeTheEventWordAndCaptionsShrinkOnSmallPanes) {
    std::map<std::string, int> nameHeight;
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.wall);
        auto pane = paneOf(s);
        ASSERT_EQ(showFrame(*pane, kDark, 0), media::FrameOutcome::kPresented);
        const QRect top(0, 0, s.width, 24);
        pane->setCameraName(QStringLiteral("Lobby"));
        const QImage shortName = grabOf(*pane);
        pane->setCameraName(QStringLiteral("North Entrance Ramp of the Car Park"));
        const QImage longName = grabOf(*pane);

        // "Normal" in red: whole, in the same place, whatever the name.
        const QRect red = extentOf(longName, top, Qt::red);
        ASSERT_TRUE(red.isValid());
        EXPECT_EQ(red, extentOf(shortName, top, Qt::red));
        EXPECT_EQ(countNear(longName, top, Qt::red), countNear(shortName, top, Qt::red));
        EXPECT_GE(red.right(), s.width - 8) << "right-aligned";
        // The name stops before it: no white left of the event word's gap.
        const QRect white = extentOf(longName, top, Qt::white, 30);
        ASSERT_TRUE(white.isValid());
        EXPECT_LE(white.right(), red.left() - 4);
        EXPECT_GT(white.width(), s.width / 3) << "the name takes the room there is";
        nameHeight[s.wall] = white.height();

        // The captions stand on a band darker than the picture.
        const QRgb band = longName.pixel(s.width / 2, 1);
        EXPECT_LT(qGray(band), 0x30 - 8);
        EXPECT_NEAR(qGray(longName.pixel(s.width / 2, s.height / 2)), 0x30, 6) << "the picture";
    }
    // Smaller letters on the panes of an 8 x 8 wall: more of the picture shows.
    EXPECT_LT(nameHeight["8x8"], nameHeight["4x4"]);
    EXPECT_LE(nameHeight["8x8"] + 4, 115 / 8) << "the band covers at most an eighth of the pane";
}

TEST_F(PaneOverlayTest, ARecordingPaneShowsARedRecMarkWithItsTime) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.wall);
        auto pane = paneOf(s);
        pane->setShowEvent(false);
        ASSERT_EQ(showFrame(*pane, kDark, 0), media::FrameOutcome::kPresented);
        const QColor mark = display::PaneOverlay::recordingColor();
        const QRect corner(s.width / 2, 0, s.width / 2, s.height / 3);
        EXPECT_EQ(countNear(grabOf(*pane), corner, mark, 20), 0);

        pane->setRecording(true, std::chrono::steady_clock::now() - std::chrono::seconds(75));
        const QImage shot = grabOf(*pane);
        const QRect badge = extentOf(shot, corner, mark, 20);
        ASSERT_TRUE(badge.isValid());
        EXPECT_GE(countNear(shot, corner, mark, 20), 100);
        EXPECT_LE(badge.right(), s.width - 2) << "inside the pane";
        // White text on it ("REC 01:15").
        EXPECT_GE(countNear(shot, badge, Qt::white, 30), 15);
        EXPECT_TRUE(pane->isRecordingMarked());

        pane->setRecording(false);
        EXPECT_EQ(countNear(grabOf(*pane), corner, mark, 20), 0);
    }
}

TEST_F(PaneOverlayTest, AnEmergencyCaptionFitsItsPaneInItsOwnColourAndTheBorderFlashes) {
    const QColor text = display::PaneOverlay::emergencyText();
    const QColor band = display::PaneOverlay::emergencyBand();
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.wall);
        auto pane = paneOf(s);
        pane->setCameraName(QStringLiteral("Stairs East"));
        ASSERT_EQ(showFrame(*pane, kDark, 0), media::FrameOutcome::kPresented);
        const QString caption = QStringLiteral("Emergency Call\nD0101-H1203");
        pane->setEmergency(caption, true);
        const QImage shot = grabOf(*pane);
        // Inside the border: the caption's yellow, every letter within the pane.
        const QRect inner(6, 6, s.width - 12, s.height - 12);
        const QRect letters = extentOf(shot, inner, text, 30);
        ASSERT_TRUE(letters.isValid());
        EXPECT_GE(letters.left(), 6);
        EXPECT_LE(letters.right(), s.width - 7);
        EXPECT_GT(letters.width(), s.width / 3) << "as large as fits, not a speck";
        EXPECT_GE(letters.height(), 2 * 7) << "two lines";
        // On a dark red band across the pane, under the letters.
        const QRgb under = shot.pixel(8, letters.center().y());
        EXPECT_NEAR(qRed(under), band.red() * band.alphaF() + 0x30 * (1 - band.alphaF()), 12);
        EXPECT_LT(qGreen(under), 0x30);
        // The border flashes: in the caption's colour, then not.
        const int on = countNear(shot, QRect(2, 2, s.width - 4, 2), text, 30);
        EXPECT_GE(on, s.width - 10);
        display_test::waitUntil([] { return false; }, 600);
        const int off = countNear(grabOf(*pane), QRect(2, 2, s.width - 4, 2), text, 30);
        EXPECT_LT(off, on / 4);
        EXPECT_EQ(pane->emergencyCaption(), caption);

        // The call ends: no caption, no flashing.
        pane->setEmergency(caption, false);
        EXPECT_EQ(countNear(grabOf(*pane), QRect(0, 0, s.width, s.height), text, 30), 0);
        EXPECT_TRUE(pane->emergencyCaption().isEmpty());
    }
}

}  // namespace
