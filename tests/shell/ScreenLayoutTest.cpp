// The operator's screen at 1600 x 1000 (the offscreen platform's screen of
// that size): the built-in arrangement of the docks and the wall's share of
// the screen, and the docks' places kept exactly across restarts.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QHeaderView>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <chrono>

#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "events/EventListPane.h"
#include "model/DockIds.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "support/qt/QtTestSupport.h"

namespace {

using namespace std::chrono_literals;

class ScreenLayoutTest : public ::testing::Test {
  protected:
    // The window as the program shows it at start.
    std::unique_ptr<CMainFrame> start() {
        // Each window is built on the same settings and data folder, so a second start() in one
        // test finds what the first window saved.
        auto frame = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame->showOnScreen();
        veyra_qt_test::spin(150ms);
        return frame;
    }
    static void exit(std::unique_ptr<CMainFrame>& frame) {
        frame->close();
        // The window is destroyed only once it has really gone from the screen, so the next
        // start() never overlaps a window still closing.
        ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return !frame->isVisible(); }, 20s));
        frame.reset();
    }
    static QRect inWindow(const CMainFrame& frame, const QWidget* w) {
        // Window coordinates make docks and wall comparable wherever the window stands; mapTo()
        // needs w to be a descendant of the frame.
        return QRect(w->mapTo(&frame, QPoint(0, 0)), w->size());
    }
    static QRect wall(CMainFrame& frame) {
        return inWindow(frame, &frame.viewTable().view(0)->paneMgr());
    }

    veyra_qt_test::Folders folders_;
    veyra_qt_test::ScriptedPrompt prompt_;
    AppSettings settings_;
};

TEST_F(ScreenLayoutTest, TheBuiltInArrangementGivesTheWallSixtyPercentOfTheScreen) {
    auto frame = start();
    const QRect w = wall(*frame);
    // 60% of 1600 x 1000 is 960000 pixels; a wall of 1200 x 800 would just pass.
    EXPECT_GE(double(w.width()) * w.height(), 0.60 * 1600 * 1000)
        << w.width() << " x " << w.height();

    auto area = [&](int id) { return frame->dockWidgetArea(frame->dock(id)); };
    EXPECT_EQ(area(DockIds::kServer), Qt::LeftDockWidgetArea);
    EXPECT_EQ(area(DockIds::kProperties), Qt::LeftDockWidgetArea);
    for (int id : {DockIds::kClock, DockIds::kEvent, DockIds::kPtz, DockIds::kSearch, DockIds::kAlarm,
                   DockIds::kMap})
        EXPECT_EQ(area(id), Qt::RightDockWidgetArea) << id;
    // tabifiedDockWidgets() leaves out the dock it is asked about, so 3 means a group of four
    // tabs.
    EXPECT_EQ(frame->tabifiedDockWidgets(frame->dock(DockIds::kPtz)).size(), 3);
    // No dock runs across the window: each stands beside the wall.
    for (int id : DockIds::kAll) {
        QDockWidget* d = frame->dock(id);
        // A dock behind another tab still counts as visible to Qt, but its visible region is
        // empty; its rectangle says nothing about the screen, so it is skipped.
        if (!d->isVisible() || d->visibleRegion().isEmpty()) continue;
        const QRect r = inWindow(*frame, d);
        EXPECT_FALSE(r.intersects(w)) << id;
        EXPECT_LE(r.width(), 340) << id;
    }
    // The tabbed docks hold their controls at their own size.
    for (int id : {DockIds::kPtz, DockIds::kSearch, DockIds::kAlarm, DockIds::kMap}) {
        // Only the front tab is laid out on screen, so each dock is raised and given time before
        // its content is measured.
        frame->dock(id)->raise();
        veyra_qt_test::spin(30ms);
        QWidget* content = frame->dockContent(id);
        ASSERT_NE(content, nullptr) << id;
        EXPECT_GE(content->width(), content->minimumSizeHint().width()) << id;
        EXPECT_GE(content->height(), content->minimumSizeHint().height()) << id;
    }
    // The event list's columns fit the dock, the message column stretching:
    // the date-time whole, the server and the message shortened alike when
    // the dock is too narrow for both.
    auto* events = qobject_cast<events::EventListPane*>(frame->dockContent(DockIds::kEvent));
    ASSERT_NE(events, nullptr);
    events->serverAdded(QStringLiteral("HQ Reception"), 16);
    veyra_qt_test::spin(30ms);
    QTableView* list = events->view();
    const QFontMetrics fm = list->fontMetrics();
    const int source = list->columnWidth(0), dateTime = list->columnWidth(1), message = list->columnWidth(2);
    EXPECT_GE(dateTime, fm.horizontalAdvance(QStringLiteral("2027-01-04 02:00:00")));
    EXPECT_LE(source + dateTime + message, list->viewport()->width() + 1) << "no scrolling sideways";
    const int sourceWanted = fm.horizontalAdvance(QStringLiteral("HQ Reception")) + 20;
    const int messageWanted = fm.horizontalAdvance(QStringLiteral("CH 16 Arm+Mot"));
    // Which check applies depends on the room beside the date-time. With a viewport of 340, a
    // date-time of 140 and wishes of 100 and 90, 200 is left but 210 needed, so the ratio is
    // checked: 100 / 90 is 1.11, and source / message may lie from 0.76 to 1.46.
    if (list->viewport()->width() - dateTime >= sourceWanted + messageWanted + 20) {
        EXPECT_GE(source, sourceWanted);
        EXPECT_GE(message, messageWanted);
    } else {
        EXPECT_NEAR(double(source) / message, double(sourceWanted) / messageWanted, 0.35);
    }
}

// A dock's place as it shows: its rectangle when it is on screen, and
// whether it is the front tab of its group.
struct DockPlace {
    // A dock behind another tab is visible but not front, and its rect stays null.
    bool visible = false;
    bool front = false;
    QRect rect;
    bool operator==(const DockPlace&) const = default;
};

std::map<int, DockPlace> places(const CMainFrame& frame) {
    std::map<int, DockPlace> out;
    for (int id : DockIds::kAll) {
        QDockWidget* d = frame.dock(id);
        DockPlace p;
        p.visible = d->isVisible();
        p.front = p.visible && !d->visibleRegion().isEmpty();
        // Only a front dock's rectangle is recorded; a hidden dock's leftover geometry would
        // otherwise make equal screens compare unequal.
        if (p.front) p.rect = QRect(d->mapTo(&frame, QPoint(0, 0)), d->size());
        out[id] = p;
    }
    return out;
}

// One line per dock, such as "3 shown 0,40 260x500"; a dock behind another tab reads "shown 0,0
// 0x0", which tells it from a front one.
std::string describe(const std::map<int, DockPlace>& places) {
    std::string text;
    for (const auto& [id, p] : places)
        text += std::to_string(id) + (p.visible ? " shown " : " hidden ") + std::to_string(p.rect.x()) + "," +
                std::to_string(p.rect.y()) + " " + std::to_string(p.rect.width()) + "x" +
                std::to_string(p.rect.height()) + "\n";
    return text;
}

TEST_F(ScreenLayoutTest, FiveRestartsKeepEveryDockWhereAndAsLargeAsItWas) {
    std::map<int, DockPlace> before;
    {
        auto frame = start();
        // The operator widens the left column, heightens the event list and
        // closes the Properties dock.
        frame->resizeDocks({frame->dock(DockIds::kServer)}, {260}, Qt::Horizontal);
        frame->resizeDocks({frame->dock(DockIds::kEvent)}, {420}, Qt::Vertical);
        frame->dock(DockIds::kProperties)->hide();
        frame->dock(DockIds::kSearch)->raise();
        veyra_qt_test::spin(100ms);
        before = places(*frame);
        // Proves that the resize took effect; otherwise the rounds below might only show that the
        // built-in arrangement comes back.
        ASSERT_EQ(before[DockIds::kServer].rect.width(), 260);
        exit(frame);
    }
    for (int round = 1; round <= 5; ++round) {
        auto frame = start();
        const std::map<int, DockPlace> now = places(*frame);
        // Every round is compared with the first window, not with the round before, so a drift of
        // one pixel per restart (260, 261, 262) cannot slip through.
        EXPECT_EQ(now, before) << "start " << round << ":\n" << describe(now) << "before:\n" << describe(before);
        exit(frame);
    }
}

// Keys as the user types them into the active window.
void press(CMainFrame& frame, Qt::Key key) {
    frame.activateWindow();
    // The result is not checked: after 2 s the key is sent anyway, and the caller's check of the
    // mode shows whether it worked.
    veyra_qt_test::waitUntil([&] { return frame.isActiveWindow(); }, 2s);
    QTest::keyClick(&frame, key);
    veyra_qt_test::spin(100ms);
}

TEST_F(ScreenLayoutTest, FullScreenShowsTheVideoAloneAndEscapeGivesTheWindowBack) {
    auto frame = start();
    // A maximized or full-screen window has no free geometry, so it is made normal before its
    // rectangle is set.
    frame->showNormal();
    const QRect normal(120, 80, 1280, 820);
    frame->setGeometry(normal);
    veyra_qt_test::spin(100ms);
    const std::map<int, DockPlace> docks = places(*frame);

    press(*frame, Qt::Key_F11);
    // Two states must agree: the frame's own mode and the window state Qt reports.
    ASSERT_TRUE(frame->isFullScreenMode());
    EXPECT_TRUE(frame->isFullScreen());
    EXPECT_FALSE(frame->menuBar()->isVisible());
    EXPECT_FALSE(frame->statusBar()->isVisible());
    for (int id : DockIds::kAll) EXPECT_FALSE(frame->dock(id)->isVisible()) << id;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        EXPECT_FALSE(bar->isVisible()) << bar->accessibleName().toStdString();
    const QRect w = wall(*frame);
    EXPECT_GE(w.width(), frame->width() - 2);
    EXPECT_GE(w.height(), frame->height() - 2);
    EXPECT_TRUE(frame->action(QStringLiteral("FullScreen"))->isChecked());

    press(*frame, Qt::Key_Escape);
    ASSERT_FALSE(frame->isFullScreenMode());
    // Leaving full screen may take the window system a moment, so the geometry is compared only
    // after a further wait.
    veyra_qt_test::spin(200ms);
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_EQ(frame->geometry(), normal) << "the remembered window rectangle";
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(frame->viewTable().view(0)->findChild<QToolBar*>()->isVisible()) << "the layout toolbar";
    const std::map<int, DockPlace> after = places(*frame);
    EXPECT_EQ(after, docks) << describe(after) << "before:\n" << describe(docks);
}

TEST_F(ScreenLayoutTest, WhatShowsInFullScreenIsKeptForTheNextTimeAndTheNextStart) {
    auto frame = start();
    // Full screen keeps its own set of shown docks: the event list shown here must be gone from
    // neither the next full screen nor the next start, while the server dock returns only with the
    // normal layout.
    frame->toggleFullScreen();
    frame->dock(DockIds::kEvent)->show();
    veyra_qt_test::spin(100ms);
    frame->toggleFullScreen();
    veyra_qt_test::spin(100ms);
    EXPECT_TRUE(frame->dock(DockIds::kServer)->isVisible()) << "the normal layout is back";
    frame->toggleFullScreen();
    veyra_qt_test::spin(100ms);
    EXPECT_TRUE(frame->dock(DockIds::kEvent)->isVisible());
    EXPECT_FALSE(frame->dock(DockIds::kServer)->isVisible());
    // Ending in full screen starts in full screen, with the same docks.
    exit(frame);
    EXPECT_TRUE(settings_.fullScreen());
    frame = start();
    // start() only shows the window; the full-screen mode is expected once startUp() has run too.
    frame->startUp();
    veyra_qt_test::spin(200ms);
    EXPECT_TRUE(frame->isFullScreenMode());
    EXPECT_TRUE(frame->dock(DockIds::kEvent)->isVisible());
    EXPECT_FALSE(frame->dock(DockIds::kServer)->isVisible());
    // The normal layout was not on screen when the last window closed, so its docks can return
    // here only if it was saved apart from the full-screen one.
    frame->toggleFullScreen();
    veyra_qt_test::spin(100ms);
    EXPECT_TRUE(frame->dock(DockIds::kServer)->isVisible());
    EXPECT_TRUE(frame->dock(DockIds::kProperties)->isVisible());
}

}  // namespace
