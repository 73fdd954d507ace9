// The time bar as a timeline, offscreen: the playhead and the export range
// it draws (by the pixels of grab()), the seek and range a drag reports, the
// wheel's zoom, the chosen day on the calendar, the legend and the
// thumbnail beside the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>

#include "playback/CDvrCalendar.h"
#include "playback/CDvrMap.h"
#include "playback/ClipRangeBar.h"
#include "playback/ThumbnailPopup.h"
#include "playback/TimeBarLegend.h"

// LeakSanitizer looks this hook up by its unmangled name, so it must keep C linkage and stay
// outside the anonymous namespace. Leaks whose stack passes through fontconfig are then left out
// of the report; in a build without the sanitizer nothing calls it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Builds the one QApplication on the first call and returns the same one afterwards. `argc` and
// `argv` are static because QApplication keeps referring to them for as long as it lives. The
// object is never deleted, so no widget can outlive it.
QApplication& app() {
    static int argc = 1;
    static char name[] = "timeline_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        // Must come before the constructor, which picks the platform plugin; the 1 overrides a
        // value already in the environment, so no display is needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *a;
}

// A QWidget cannot be built without a QApplication, and SetUp runs before each test body
// constructs its widgets.
class TimelineWidgets : public ::testing::Test {
  protected:
    void SetUp() override { app(); }
};

constexpr QRgb kRed = 0xE61414;  // the playhead

// Gives the leftmost column of row `y` with exactly this colour, or -1 if there is none. The mask
// drops the alpha byte, since grabbed pixels are opaque (0xFF......) while the colours passed in
// have none; a blended pixel does not match.
int columnOfColour(const QImage& image, int y, QRgb colour) {
    for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == colour) return x;
    return -1;
}

TEST_F(TimelineWidgets, ThePlayheadIsDrawnAtThePlayedSecondOfEitherView) {
    CDvrMap bar;
    bar.resize(25 + 24 * 20, 100);  // hours of 20 pixels, rows of 20
    bar.setPlayhead(10 * 3600 + 30 * 60);  // 10:30
    QImage image = bar.grab().toImage();
    // 10:30 maps to x = 25 + 200 + 10 = 235, and the line's first red column lies one pixel left
    // of that, at 234. Row 50 is below the 20-pixel header.
    EXPECT_EQ(columnOfColour(image, 50, kRed), 25 + 10 * 20 + 10 - 1) << "half through hour 10";
    EXPECT_TRUE(bar.accessibleDescription().contains("Playing 10:30"));
    // In hour 10's minutes, at minute 30; another hour's minutes have none.
    bar.setSelectedHour(10);
    // One notch of the wheel (120) at x = 230, inside hour 10's columns 225 to 244.
    QWheelEvent in(QPointF(25 + 10 * 20 + 5, 50), QPointF(), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &in);
    ASSERT_TRUE(bar.model().minuteView());
    // Both formulas come to 505, so the size stays as it was; this one spells out the minute
    // view's 60 columns of 8.
    bar.resize(25 + 60 * 8, 100);
    image = bar.grab().toImage();
    EXPECT_EQ(columnOfColour(image, 50, kRed), 25 + 30 * 8 - 1);
    bar.setPlayhead(11 * 3600);
    image = bar.grab().toImage();
    EXPECT_EQ(columnOfColour(image, 50, kRed), -1);
    QWheelEvent out(QPointF(100, 50), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &out);
    EXPECT_FALSE(bar.model().minuteView()) << "the wheel back is the day view";
}

TEST_F(TimelineWidgets, ADragSeeksAShiftDragChoosesTheRange) {
    CDvrMap bar;
    bar.resize(25 + 24 * 20, 100);
    bar.show();
    QSignalSpy seeks(&bar, &CDvrMap::seekRequested);
    QSignalSpy ranges(&bar, &CDvrMap::rangeSelected);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(25 + 8 * 20, 50));
    // Built by hand so that the move carries the held left button in its buttons state, which is
    // what makes it part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(25 + 12 * 20 + 10, 50), QPointF(),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    // While dragging, the playhead is drawn where the pointer is.
    EXPECT_EQ(columnOfColour(bar.grab().toImage(), 50, kRed), 25 + 12 * 20 + 10 - 1);
    // The grab above has to come before this release, which ends the drag and reports the seek: x
    // = 275 is (275 - 25) / 20 = 12.5 hours, or 45000 seconds.
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(25 + 12 * 20 + 10, 50));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_EQ(seeks[0][0].toInt(), 12 * 3600 + 1800);
    EXPECT_EQ(bar.model().selectedHour(), 8) << "the press selected its hour, as a click does";

    QTest::mousePress(&bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(25 + 14 * 20, 50));
    QMouseEvent shiftMove(QEvent::MouseMove, QPointF(25 + 16 * 20, 50), QPointF(), Qt::NoButton,
                          Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&bar, &shiftMove);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(25 + 16 * 20, 50));
    // The spies keep counting through the whole test, so the earlier scrub must have added no
    // range, and the seek count must still be 1 here.
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0][0].toInt(), 14 * 3600);
    EXPECT_EQ(ranges[0][1].toInt(), 16 * 3600);
    EXPECT_EQ(seeks.size(), 1) << "a Shift drag does not seek";
    EXPECT_EQ(bar.model().selectedHour(), 8) << "nor does it move the selection";
    // The range is drawn: its orange edge over the rows.
    const QImage image = bar.grab().toImage();
    EXPECT_NE(columnOfColour(image, 50, 0xFF8C00), -1);
    EXPECT_TRUE(bar.accessibleDescription().contains("Export range 14:00 to 16:00"));
}

TEST_F(TimelineWidgets, ThePointerOverARowNamesItsChannelAndSecond) {
    CDvrMap bar;
    bar.resize(25 + 24 * 20, 100);
    bar.setChannelCount(4);
    bar.show();
    QSignalSpy hovered(&bar, &CDvrMap::hovered);
    QSignalSpy left(&bar, &CDvrMap::hoverLeft);
    // y = 45 falls in row 2 of 20 pixels; less the header row that is channel index 1, as the
    // signal counts from 0. x = 95 is 3.5 hours, or 12600 seconds.
    QTest::mouseMove(&bar, QPoint(25 + 3 * 20 + 10, 45));  // channel 2, 03:30
    ASSERT_EQ(hovered.size(), 1);
    EXPECT_EQ(hovered[0][0].toInt(), 1);
    EXPECT_EQ(hovered[0][1].toInt(), 3 * 3600 + 1800);
    QTest::mouseMove(&bar, QPoint(25 + 3 * 20 + 10, 5));  // the header
    EXPECT_EQ(left.size(), 1);
}

TEST_F(TimelineWidgets, TheCalendarMarksTheChosenDay) {
    CDvrCalendar calendar;
    calendar.resize(7 * 30, 7 * 20);
    ASSERT_TRUE(calendar.setMonth(2025, 3));  // the 1st is a Saturday
    calendar.setChosenDay(10);
    const QImage image = calendar.grab().toImage();
    // 10 March: row 2 (the 9th starts it), column 1.
    const QRect cell(1 * 30, 3 * 20, 30, 20);
    // With the 1st in column 6, the 10th is cell 6 + 9 = 15, so row 2, column 1; the row above the
    // days makes its top 3 * 20. The pixel read is (34, 64), near the cell's corner.
    EXPECT_EQ(image.pixel(cell.left() + 4, cell.top() + 4) & 0xFFFFFF, QRgb(0xFFD65A));
    EXPECT_TRUE(calendar.accessibleDescription().contains("Chosen 2025-03-10"));
    calendar.setMonth(2025, 4);
    EXPECT_EQ(calendar.model().chosenDay(), 0) << "a new month has no chosen day";
}

TEST_F(TimelineWidgets, TheLegendNamesEveryColourAndTheRangeBarExports) {
    TimeBarLegend legend;
    // At its preferred width the legend is a single row, so the scan along the middle line below
    // can meet every swatch; a narrower one would wrap entries off that line.
    legend.resize(legend.sizeHint());
    const QImage image = legend.grab().toImage();
    for (const auto& e : TimeBarLegend::kEntries) {
        EXPECT_TRUE(legend.accessibleDescription().contains(e.name));
        bool found = false;
        // The expected colour comes from the time bar's own model, so the legend is held to what
        // the model gives for each value.
        const uint32_t c = playback::TimeBarModel::colourFor(e.value);
        for (int x = 0; x < image.width() && !found; ++x)
            found = (image.pixel(x, image.height() / 2) & 0xFFFFFF) == c;
        EXPECT_TRUE(found) << e.name;
    }
    // In a narrow dock the entries wrap into further rows.
    EXPECT_GT(legend.heightForWidth(legend.sizeHint().width() / 3), legend.sizeHint().height());
    ClipRangeBar range;
    QSignalSpy asked(&range, &ClipRangeBar::exportRequested);
    EXPECT_FALSE(range.exportButton()->isEnabled()) << "no search view attached";
    range.setAttached(true);
    const QDateTime from = QDateTime::fromSecsSinceEpoch(1741600800);
    // The end is 5 seconds before the start, so being attached is not enough to enable the button.
    range.setRange(from, from.addSecs(-5));
    EXPECT_FALSE(range.exportButton()->isEnabled()) << "an empty range";
    range.setRange(from, from.addSecs(600));
    // Asserted, not just expected, because click() on a disabled button emits nothing and the spy
    // would stay empty.
    ASSERT_TRUE(range.exportButton()->isEnabled());
    range.exportButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][1].toDateTime(), from.addSecs(600));
}

TEST_F(TimelineWidgets, TheThumbnailShowsItsPictureAndCaption) {
    ThumbnailPopup popup;
    QImage picture(176, 120, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    popup.setContent(picture, "CH 2  2025-03-10 10:03");
    popup.showNear(QPoint(100, 100));
    const QImage image = popup.grab().toImage();
    // The centre of the 176 by 120 picture, inset by a 4-pixel margin: (92, 64).
    EXPECT_EQ(image.pixel(4 + 88, 4 + 60) & 0xFFFFFF, QRgb(0x00C800));
    EXPECT_GT(image.height(), 120 + 8) << "room for the caption";
    EXPECT_EQ(popup.accessibleDescription(), "CH 2  2025-03-10 10:03");
    popup.setContent(QImage(), "CH 3  2025-03-10 10:03  No recording");
    // Without a picture the popup shrinks to its caption, under half the picture's height, rather
    // than keeping the room empty.
    EXPECT_LT(popup.sizeHint().height(), 60);
}

}  // namespace
