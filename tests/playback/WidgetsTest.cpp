// The self-drawn widgets, offscreen: what they draw (by the pixels of
// grab()), what they report, and that the keyboard reaches them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

#include "playback/CDvrCalendar.h"
#include "playback/CDvrClock.h"
#include "playback/CDvrMap.h"
#include "playback/CHoverButton.h"
// The control is used by window code too: its header must compile where Qt's
// keywords (emit, signals, slots) are macros.
#include "playback/CSearchCtrl.h"

// The font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name and drops leaks whose stack passes through a matching
    // module. The pattern names just the font library, so a widget leaked by a test is still
    // reported.
    return "leak:libfontconfig.so\n";
}

namespace {

// The static pointer is set once, on the first call, so the tests share one QApplication. It is
// never deleted, which keeps Qt from being torn down during static destruction.
QApplication& app() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // must have static storage.
    static int argc = 1;
    static char name[] = "playback_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        // Qt picks its platform plugin inside the QApplication constructor, so the variable has to
        // be set first. The last argument of 1 overrides a value from the environment, so no test
        // needs a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *a;
}

class WidgetTest : public ::testing::Test {
  protected:
    // Runs before each test body; a QWidget constructed without a QApplication aborts the process.
    void SetUp() override { app(); }
};

// Renders the widget afresh at each call, so it shows the state at that moment, such as a hover
// that has just begun. The mask drops the alpha byte and leaves 0xRRGGBB.
QRgb pixelAt(QWidget& w, int x, int y) {
    const QImage image = w.grab().toImage();
    return image.pixel(x, y) & 0xFFFFFF;
}

// Any pixel of that colour inside the rectangle.
bool hasColour(const QImage& image, const QRect& r, QRgb colour) {
    // QRect's right() and bottom() are the last pixels inside it, hence <=. QRect(20, 120, 20, 20)
    // scans x 20 to 39 and y 120 to 139.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == colour) return true;
    return false;
}

TEST_F(WidgetTest, TimeBarCellsAreColouredByTheirRecordTypes) {
    CDvrMap bar;
    // The width is 25 + 240 + 7 = 272, so the columns end at x = 264 and the strip from 265 to 271
    // belongs to no hour. The first 20 pixels of height lie above row 0, which is why at() adds
    // one to the row.
    bar.resize(25 + 24 * 10 + 7, 5 * 20);  // columns of 10, rows of 20, 7 pixels beyond
    bar.setCell(0, 1, 5, 1);               // blue
    bar.setCell(1, 2, 5, 2);               // yellow
    bar.setCell(2, 3, 5, 1);               // green: bits 1 and 2 in one hour
    bar.setCell(2, 3, 40, 2);
    bar.setCell(3, 4, 0, 4);  // cyan
    bar.setCell(0, 5, 0, 8);  // magenta
    bar.setSelectedHour(23);  // the cursor out of the way
    // The centre of the cell of (row r, hour h).
    auto at = [](int row, int hour) { return QPoint(25 + hour * 10 + 2, (row + 1) * 20 + 10); };
    // One grab serves all the probes below. at(2, 3), for example, is the point (57, 70).
    const QImage image = bar.grab().toImage();
    struct {
        int row, hour;
        QRgb rgb;
    } cells[] = {{0, 1, 0x0000FF}, {1, 2, 0xFFFF00}, {2, 3, 0x00FF00}, {3, 4, 0x00FFFF},
                 {0, 5, 0xFF00FF}, {0, 0, 0x808080}, {3, 10, 0x808080}};
    for (const auto& c : cells)
        EXPECT_EQ(image.pixel(at(c.row, c.hour)) & 0xFFFFFF, c.rgb)
            << "row " << c.row << " hour " << c.hour;
    EXPECT_EQ(image.pixel(25 + 240 + 2, 50) & 0xFFFFFF, 0xEBE9EDu) << "right of the grid";
    EXPECT_EQ(image.pixel(25 + 23 * 10 + 5, 50) & 0xFFFFFF, 0x000000u) << "the cursor";
}

TEST_F(WidgetTest, TimeBarMinuteViewSeparatesTheTypesOfAnHour) {
    CDvrMap bar;
    // 60 * 4 equals 24 * 10, so the same width gives whole columns in both views: 10 pixels an
    // hour, 4 pixels a minute.
    bar.resize(25 + 60 * 4, 5 * 20);  // minute columns of 4
    // Two types within hour 8, at different minutes. The day view would mix them into one cell;
    // the minute view must keep them apart.
    bar.setCell(0, 8, 10, 1);
    bar.setCell(0, 8, 50, 2);
    QSignalSpy chosen(&bar, &CDvrMap::minuteChosen);
    QSignalSpy selection(&bar, &CDvrMap::selectionChanged);
    // Day view: hour 8 in a column of 10 pixels.
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(25 + 8 * 10 + 2, 30));
    // The double click at x = 107 falls in hour (107 - 25) / 10 = 8 and opens that hour.
    ASSERT_TRUE(bar.model().minuteView());
    EXPECT_EQ(bar.model().selectedHour(), 8);
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixel(25 + 50 * 4 + 1, 30) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(image.pixel(25 + 20 * 4 + 1, 30) & 0xFFFFFF, 0x808080u);
    EXPECT_GE(selection.count(), 1) << "every paint reports the selection";
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(25 + 50 * 4 + 1, 30));
    // Exactly one, although there were two double clicks: the first, in the day view, opens the
    // hour and must not report a minute.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 8);
    EXPECT_EQ(chosen[0][1].toInt(), 50);
    QTest::mouseClick(&bar, Qt::RightButton, {}, QPoint(40, 30));
    EXPECT_FALSE(bar.model().minuteView());
}

TEST_F(WidgetTest, TimeBarAnswersTheKeyboard) {
    CDvrMap bar;
    bar.resize(265, 100);
    // Minute 7 is the one recorded minute of hour 6, so the selectedMinute() check below shows
    // that entering the hour moves the selection to it.
    bar.setCell(0, 6, 7, 1);
    bar.setSelectedHour(5);
    QSignalSpy selection(&bar, &CDvrMap::selectionChanged);
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.model().selectedHour(), 6);
    // A lower bound, because paints report the selection as well; the last report is the one that
    // must carry the new hour.
    ASSERT_GE(selection.count(), 1);
    EXPECT_EQ(selection.last()[0].toInt(), 6);
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_TRUE(bar.model().minuteView());
    EXPECT_EQ(bar.model().selectedMinute(), 7);
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_FALSE(bar.model().minuteView());
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(bar.accessibleName(), "Time bar");
}

TEST_F(WidgetTest, ClicksOnWidgetsOfSizeZeroAreIgnored) {
    CDvrMap bar;
    // resize() is bounded by the minimum size, so the minimum has to go first or the widget would
    // not shrink to nothing.
    bar.setMinimumSize(0, 0);
    bar.resize(0, 0);
    bar.setCell(0, 0, 0, 1);
    QSignalSpy selection(&bar, &CDvrMap::selectionChanged);
    QSignalSpy chosen(&bar, &CDvrMap::minuteChosen);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(chosen.count(), 0);
    CDvrCalendar cal;
    cal.setMinimumSize(0, 0);
    cal.resize(0, 0);
    QSignalSpy days(&cal, &CDvrCalendar::dayClicked);
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(days.count(), 0);
}

TEST_F(WidgetTest, CalendarDrawsMarkedDaysInRedAndReportsClicks) {
    CDvrCalendar cal;
    // Seven columns, and seven rows: the weekdays and six weeks. March 2025 needs all six, since
    // the 1st is a Saturday and the weeks here start on Sunday.
    cal.resize(140, 140);  // cells of 20 x 20
    ASSERT_TRUE(cal.setMonth(2025, 3));
    cal.setMark(31, 1);
    const QImage image = cal.grab().toImage();
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x7A96DFu) << "the weekday row";
    // The 31st: row 6, column 1; the 30th, unmarked, beside it.
    EXPECT_TRUE(hasColour(image, QRect(20, 120, 20, 20), 0xFF0000));
    // The whole cell is searched rather than one point, because where the strokes of a digit fall
    // depends on the font.
    EXPECT_FALSE(hasColour(image, QRect(0, 120, 20, 20), 0xFF0000));
    EXPECT_TRUE(hasColour(image, QRect(0, 120, 20, 20), 0x000000)) << "the 30th in black";
    QSignalSpy days(&cal, &CDvrCalendar::dayClicked);
    // (25, 125) is column 1, row 6, the 31st. The click after it lands in row 0 and must add no
    // signal.
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(25, 125));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(25, 5));  // the weekday row
    ASSERT_EQ(days.count(), 1);
    EXPECT_EQ(days[0][0].toInt(), 31);
    // A refused month returns false and leaves the shown one in place, as the year check below
    // confirms.
    EXPECT_FALSE(cal.setMonth(2100, 1));
    EXPECT_FALSE(cal.setMonth(1979, 12));
    EXPECT_EQ(cal.model().year(), 2025);
}

TEST_F(WidgetTest, CalendarAndTimeBarTellWhichDaysAndHoursHoldRecordings) {
    CDvrCalendar cal;
    ASSERT_TRUE(cal.setMonth(2025, 3));
    EXPECT_TRUE(cal.accessibleDescription().endsWith(QStringLiteral("No recorded days")));
    for (int d : {3, 4, 5, 17}) cal.setMark(d, 1);
    EXPECT_TRUE(cal.accessibleDescription().endsWith(QStringLiteral("Recorded days: 3, 4, 5, 17")))
        << cal.accessibleDescription().toStdString();
    cal.clearMarks();
    EXPECT_TRUE(cal.accessibleDescription().endsWith(QStringLiteral("No recorded days")));

    CDvrMap bar;
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("No recordings"));
    for (int h : {0, 1, 2, 9}) bar.setCell(0, h, 30, 1);
    bar.setCell(2, 23, 59, 2);
    // The time bar's description may change only once events have been processed, so this runs the
    // event loop until it does; the calendar's is read straight after the marks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.accessibleDescription() != QStringLiteral("No recordings"); }));
    // Rows count from 0 but channels from 1. Neighbouring hours 0, 1, 2 join into 00-02, hour 9
    // stands alone, and row 1, which has no recording, is left out.
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("Recorded hours: CH 1 00-02, 09; CH 3 23"));
}

TEST_F(WidgetTest, CalendarDaysAreReachedByArrowKeys) {
    CDvrCalendar cal;
    cal.resize(140, 140);
    ASSERT_TRUE(cal.setMonth(2025, 3));
    QSignalSpy days(&cal, &CDvrCalendar::dayClicked);
    QSignalSpy months(&cal, &CDvrCalendar::monthChanged);
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(25, 125));  // the 31st
    QTest::keyClick(&cal, Qt::Key_Left);
    QTest::keyClick(&cal, Qt::Key_Up);
    QTest::keyClick(&cal, Qt::Key_Return);
    // The mouse click on the 31st was the first report. Left and Up move to the 30th and the 23rd
    // without reporting, and Return reports the 23rd.
    ASSERT_EQ(days.count(), 2);
    EXPECT_EQ(days[1][0].toInt(), 23);
    QTest::keyClick(&cal, Qt::Key_Down);
    QTest::keyClick(&cal, Qt::Key_Down);  // 23 -> 30 -> 6 April
    // A week after 30 March is day 37, and 37 - 31 = 6 April, so the month turns once.
    ASSERT_EQ(months.count(), 1);
    EXPECT_EQ(months[0][1].toInt(), 4);
    EXPECT_EQ(cal.model().focusedDay(), 6);
    EXPECT_EQ(cal.accessibleName(), "Calendar");
}

TEST_F(WidgetTest, ClockShowsTheDateAndTimeOnItsFill) {
    CDvrClock clock;
    clock.resize(400, 60);
    clock.setColors(CDvrClock::dockFill(), QColor(0, 255, 0));
    const QDateTime t(QDate(2026, 12, 14), QTime(9, 5, 7));
    // A fixed instant makes the drawing independent of the real time.
    clock.setTimeSource([t] { return t; });
    EXPECT_EQ(CDvrClock::text(t), "2026-12-14 / 09:05:07");
    const QImage image = clock.grab().toImage();
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0x112248u) << "RGB(17, 34, 72)";
    bool text = false;
    for (int x = 0; x < 400 && !text; ++x)
        for (int y = 0; y < 60 && !text; ++y)
            text = (image.pixel(x, y) & 0xFFFFFF) != 0x112248u;
    EXPECT_TRUE(text) << "the time is drawn";
    EXPECT_EQ(clock.accessibleName(), "Clock");
}

TEST_F(WidgetTest, AClockShowingAnotherInstantSaysWhichOverIt) {
    CDvrClock clock;
    clock.resize(400, 60);
    clock.setColors(CDvrClock::dockFill(), QColor(0, 255, 0));
    const QDateTime t(QDate(2025, 3, 10), QTime(10, 0, 4));
    clock.setTimeSource([t] { return t; });
    // Taken before the caption is set, as the reference that the top rows are otherwise plain
    // fill.
    const QImage plain = clock.grab().toImage();
    clock.setSource([t] { return CDvrClock::Reading{t, QStringLiteral("Played time")}; });
    EXPECT_EQ(clock.caption(), QStringLiteral("Played time"));
    EXPECT_EQ(clock.accessibleName(), QStringLiteral("Clock: Played time"));
    EXPECT_EQ(clock.accessibleDescription(), QStringLiteral("2025-03-10 / 10:00:04"));
    const QImage captioned = clock.grab().toImage();
    // The caption's colour in the top rows, which the plain clock leaves filled.
    int captionPixels = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 400; ++x) {
            const QColor c = captioned.pixelColor(x, y);
            // Adds 1 for a pixel in a range of yellowish tones, which allows for smoothed edges.
            // The time's green has no red and the fill is too dark, so neither is counted.
            captionPixels += c.red() > 150 && c.green() > 100 && c.blue() < 120;
            EXPECT_EQ(plain.pixel(x, y) & 0xFFFFFF, 0x112248u);
        }
    EXPECT_GT(captionPixels, 20);
    // Going back to a plain time source must also drop the caption from the accessible name.
    clock.setTimeSource([t] { return t; });
    EXPECT_EQ(clock.accessibleName(), QStringLiteral("Clock"));
}

TEST_F(WidgetTest, HoverButtonsClickByMouseAndKeyboardAndLightUp) {
    CHoverButton button("|<");
    // Two pictures side by side, normal on the left and highlighted on the right, so a 40 x 20
    // bitmap makes a 20 x 20 button.
    QPixmap bitmap(40, 20);
    bitmap.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixmap is handed to the button.
        QPainter p(&bitmap);
        p.fillRect(20, 0, 20, 20, Qt::white);  // the highlighted half
    }
    button.setBitmap(bitmap);
    button.setToolTipText("PREV");
    EXPECT_EQ(button.size(), QSize(20, 20));
    EXPECT_EQ(button.accessibleName(), "PREV");
    EXPECT_EQ(pixelAt(button, 10, 10), 0x000000u);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 3);
    // Offscreen there is no real pointer, so the enter and leave events are made by hand.
    // sendEvent() delivers them before it returns, so hovered() can be checked at once.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovered());
    EXPECT_EQ(pixelAt(button, 10, 10), 0xFFFFFFu) << "the right half when hovered";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.hovered());
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);
}

}  // namespace
