// The monitor frames on a workstation with three screens (the offscreen
// platform's configuration screens-three.json: s0 1280x800 at 0,0, s1
// 1024x768 at 1280,0, s2 1600x900 at 2304,0): the MultiMonitor submenu,
// frames on their screens with their live views, the flag kept across
// starts, tabs of new windows, screens that go, and the default pane layouts
// by monitor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <fstream>

#include "MonitorsTestSupport.h"
#include "display/CPaneMgr.h"
#include "emap/CMapFrame.h"
#include "emap/MapWindows.h"
#include "events/PropertiesPane.h"
#include "model/DockIds.h"
#include "shell/CSelectMonDlg.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// Numbers come in two kinds: captions and menu entries count from 1 with the main window as
// monitor 1, while frame(i) counts only the secondary screens from 0. So entry 2 stands for
// frame(0) on this screen and entry 3 for frame(1) on the next, which begins at x = 1280 + 1024 =
// 2304.
const QRect kScreen1(1280, 0, 1024, 768);
const QRect kScreen2(2304, 0, 1600, 900);

// gtest builds a new fixture object for each test, so folders and settings are not shared between
// tests; main windows made within one test do share them.
class MonitorsThreeScreensTest : public ::testing::Test, public MonitorsFixture {
  protected:
    // A fatal failure here keeps the test body from running, so a wrong screen configuration shows
    // up as this one message.
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the test's screen configuration";
    }
    // A layout file of an N x N grid without cameras.
    std::string layoutFile(const std::string& name, int grid) {
        const std::string path = folders.dataFile(name + ".lay");
        // The stream is a temporary that is flushed and closed at the end of the statement, so the
        // file is complete before its path is returned. For ("main", 2) it holds the section
        // [main] with layout=2 and paneCount=0.
        std::ofstream(path) << "[" << name << "]\nlayout=" << grid << "\npaneCount=0\n";
        return path;
    }
};

TEST_F(MonitorsThreeScreensTest, EntriesFollowTheScreenCount) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    // The submenu sits in the View menu.
    QMenu* view = nullptr;
    for (QAction* a : main->menuBar()->actions())
        if (a->text() == QStringLiteral("&View")) view = a->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(monitors.menu()->menuAction()));
    EXPECT_EQ(monitors.menu()->title(), QStringLiteral("MultiMonitor"));

    EXPECT_EQ(monitors.monitors().count(), 3);
    QRect first;
    // Monitor indices here count from 0, so with three screens 0 to 2 have a rectangle and index 3
    // must be refused.
    ASSERT_TRUE(monitors.monitors().rect(0, &first));
    EXPECT_EQ(first, QRect(0, 0, 1280, 800)) << "the primary screen is monitor 0";
    EXPECT_FALSE(monitors.monitors().rect(3, &first));

    // Emitting the signal by hand runs whatever is connected to the submenu's opening without
    // showing a popup.
    emit monitors.menu()->aboutToShow();
    for (int k = 2; k <= 10; ++k) {
        // With three screens entries 2 and 3 are enabled and 4 to 10 are not.
        EXPECT_EQ(monitors.monitorAction(k)->isEnabled(), k <= 3) << k;
        EXPECT_EQ(monitors.monitorAction(k)->text(), QStringLiteral("Monitor %1").arg(k));
        EXPECT_FALSE(monitors.monitorAction(k)->isChecked());
    }
    EXPECT_TRUE(monitors.showAllAction()->isEnabled());
    EXPECT_TRUE(monitors.hideAllAction()->isEnabled());
}

TEST_F(MonitorsThreeScreensTest, ShowAllOpensAFrameWithALiveViewOnEachSecondaryScreen) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    monitors.showAllAction()->trigger();
    ASSERT_EQ(monitors.openFrames().size(), 2u);
    EXPECT_TRUE(main->multiMonitor());

    const QRect screens[] = {kScreen1, kScreen2};
    // For i = 0 the frame is Monitor[2] on screen s1, its menu entry is 2 and the controller knows
    // its view as monitorView(1); index 0 there is the main window's view.
    for (int i = 0; i < 2; ++i) {
        CMultiMonitorDlg* dlg = monitors.frame(i);
        ASSERT_NE(dlg, nullptr) << i;
        const QString caption = QStringLiteral("Monitor[%1]").arg(i + 2);
        EXPECT_EQ(dlg->windowTitle(), caption);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->isModal());
        // It covers its screen.
        ASSERT_TRUE(waitUntil([&] { return screens[i].contains(dlg->geometry()); }, 2s))
            << i << ": " << dlg->geometry().x() << "," << dlg->geometry().y() << " "
            << dlg->geometry().width() << "x" << dlg->geometry().height();
        // geometry() above leaves out the window decoration and frameGeometry() includes it. The
        // slack is 2 pixels in width and 40 in height, so on s1 the frame must measure at least
        // 1022 x 728.
        EXPECT_GE(dlg->frameGeometry().width(), screens[i].width() - 2);
        EXPECT_GE(dlg->frameGeometry().height(), screens[i].height() - 40);
        EXPECT_EQ(dlg->screen()->name(), QStringLiteral("s%1").arg(i + 1));

        // One live tab, its view in the view table, marked with the monitor.
        ASSERT_EQ(dlg->tabWidget()->count(), 1);
        EXPECT_EQ(dlg->tabWidget()->tabText(0), caption + QStringLiteral(" Live"));
        EXPECT_FALSE(dlg->tabWidget()->tabIcon(0).isNull());
        CVeyraPane* live = liveViewOf(dlg);
        ASSERT_NE(live, nullptr);
        EXPECT_FALSE(live->isSearchView());
        EXPECT_EQ(live->monitorIndex(), i);
        // A view's slot is its index in the view table, and looking it up must lead back to the
        // same view.
        EXPECT_EQ(main->viewTable().view(live->slot()), live);
        EXPECT_EQ(dlg->viewSlots(), std::vector<int>{live->slot()});
        EXPECT_EQ(main->viewTable().monitorFrame(i), dlg);
        EXPECT_EQ(main->controller().monitorView(i + 1), live->slot());
        EXPECT_TRUE(monitors.monitorAction(i + 2)->isChecked());

        // Full screen is the main window's only.
        EXPECT_FALSE(fullEnabled(live));
        // The request is sent although the toolbar command is disabled, to show that the main
        // window ignores it from a monitor's view in any case.
        emit live->fullScreenRequested();
        EXPECT_FALSE(main->isFullScreenMode());
    }
    EXPECT_TRUE(fullEnabled(main->viewTable().view(0)));
    EXPECT_EQ(main->controller().monitorView(0), 0);

    // Again: nothing more to open.
    monitors.showAll();
    EXPECT_EQ(monitors.openFrames().size(), 2u);
    // The main window's live view and one for each of the two frames; a second Show All must not
    // add views.
    EXPECT_EQ(main->viewTable().views().size(), 3u);
}

TEST_F(MonitorsThreeScreensTest, ChoosingAnOpenMonitorClosesItAndTheLastCloseTurnsTheFlagOff) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    monitors.showAll();
    // The slot is read while the frame is open, because the view cannot be asked once its frame
    // has closed.
    const int slot2 = liveViewOf(monitors.frame(0))->slot();

    monitors.monitorAction(2)->trigger();
    EXPECT_EQ(monitors.frame(0), nullptr);
    EXPECT_EQ(main->viewTable().view(slot2), nullptr) << "its view's slot is free";
    EXPECT_EQ(main->viewTable().monitorFrame(0), nullptr);
    // -1 means that the monitor has no view.
    EXPECT_EQ(main->controller().monitorView(1), -1);
    EXPECT_FALSE(monitors.monitorAction(2)->isChecked());
    EXPECT_TRUE(monitors.monitorAction(2)->isEnabled());
    EXPECT_TRUE(main->multiMonitor()) << "monitor 3's frame is still open";

    monitors.monitorAction(3)->trigger();
    EXPECT_TRUE(monitors.openFrames().empty());
    EXPECT_FALSE(main->multiMonitor());
    closeFrame(*main);
    // A missing key would read as -1, so 0 shows that the flag was really written as off.
    EXPECT_EQ(storedMultiMonitor(), 0);
}

// The stored flag is a plain on or off and does not record which frames were open: only monitor
// 3's frame is open at exit, yet the next start opens both.
TEST_F(MonitorsThreeScreensTest, FramesOpenAtExitOpenAgainAtTheNextStart) {
    {
        // The inner block destroys the first main window before the second is made; the fixture's
        // settings carry the flag from one to the other.
        auto main = makeFrame();
        part(*main).toggleMonitor(3);
        ASSERT_NE(part(*main).frame(1), nullptr);
        closeFrame(*main);
        // Frames closed by the program's exit leave the flag on, unlike a last frame closed by the
        // user, which turns it off.
        EXPECT_EQ(storedMultiMonitor(), 1);
        EXPECT_TRUE(part(*main).openFrames().empty()) << "closed with the main window";
    }
    auto main = makeFrame();
    EXPECT_TRUE(part(*main).openFrames().empty());
    // Making and showing the window opens no frames; startUp() is the step that acts on the stored
    // flag.
    main->startUp();
    EXPECT_EQ(part(*main).openFrames().size(), 2u) << "the multi-monitor command: Show All";
}

TEST_F(MonitorsThreeScreensTest, TheWindowsCloseButtonClosesTheFrameButEscapeAndEnterDoNot) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    monitors.toggleMonitor(2);
    CMultiMonitorDlg* dlg = monitors.frame(0);
    ASSERT_NE(dlg, nullptr);
    // Qt dialogs normally take Escape as cancel and Enter or Return as the default button, and
    // either could close the frame by accident.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg, &press);
    }
    // Lets the event loop run, so that a close put off to a later event would be noticed.
    veyra_qt_test::spin(50ms);
    ASSERT_EQ(monitors.frame(0), dlg);
    EXPECT_TRUE(dlg->isVisible());

    const int slot = liveViewOf(dlg)->slot();
    dlg->close();
    // The frame may leave the list only after further events, so this polls; dlg is not used after
    // the close.
    ASSERT_TRUE(waitUntil([&] { return monitors.frame(0) == nullptr; }));
    EXPECT_EQ(main->viewTable().view(slot), nullptr);
    EXPECT_FALSE(main->multiMonitor()) << "the user closed the last frame";
}

TEST_F(MonitorsThreeScreensTest, TheMainWindowOnASecondaryScreenMovesToTheFirst) {
    auto main = makeFrame();
    // The window spans x = 1380 to 2080, wholly inside s1, so no part of it touches monitor 0.
    main->setGeometry(kScreen1.x() + 100, 100, 700, 500);
    ASSERT_TRUE(
        waitUntil([&] { return !main->frameGeometry().intersects(QRect(0, 0, 1280, 800)); }));
    // The frame opened is on s2, not on the screen the main window occupies, and the main window
    // must move all the same.
    part(*main).toggleMonitor(3);
    ASSERT_TRUE(waitUntil([&] { return main->frameGeometry().intersects(QRect(0, 0, 1280, 800)); }))
        << main->frameGeometry().x();
    EXPECT_EQ(main->screen()->name(), QStringLiteral("s0"));

    // Where it overlaps monitor 0, it stays.
    main->setGeometry(900, 100, 700, 500);
    // From x = 900 to 1600 the window straddles the border at 1280, with 380 pixels on s0 and 320
    // on s1. A partial overlap is enough for it to stay.
    ASSERT_TRUE(waitUntil([&] { return main->geometry().x() == 900; }));
    part(*main).toggleMonitor(2);
    // Staying put cannot be waited for, so events get a short time in which a wrong move would
    // show.
    veyra_qt_test::spin(50ms);
    EXPECT_EQ(main->geometry().x(), 900);
}

TEST_F(MonitorsThreeScreensTest, NewWindowsGoWhereTheSelectMonitorListSays) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    MapWindows& maps = *MapWindows::of(*main);
    QStringList offered;
    int answer = 0;
    // Both variables are captured by reference: each call records the list it was offered and
    // returns the current value of answer, which the test changes between calls. The answer is a
    // position in that list, or -1 for cancel.
    monitors.selectDialog = [&](QWidget*, const QStringList& entries) {
        offered = entries;
        return answer;
    };
    // Without the multi-monitor flag nothing is asked.
    CMapFrame* inMain = maps.newMapFrame();
    ASSERT_NE(inMain, nullptr);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(inMain->monitor(), 0);

    // Only monitor 3's frame open: it is listed second.
    monitors.toggleMonitor(3);
    CMultiMonitorDlg* third = monitors.frame(1);
    ASSERT_NE(third, nullptr);
    // Position 1 is Monitor[3] here, because monitor 2 has no open frame and is left out of the
    // list. A position must therefore not be taken for a monitor number.
    answer = 1;
    CMapFrame* a = maps.newMapFrame();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(offered, (QStringList{"Monitor[1]", "Monitor[3]"}));
    // Tab 0 is the frame's live view, so the first map lands in tab 1.
    EXPECT_EQ(third->tabIndexOf(a), 1);
    EXPECT_EQ(third->tabWidget()->tabText(1), a->title());
    EXPECT_EQ(third->tabWidget()->currentWidget(), a);
    EXPECT_EQ(main->viewTable().activeMap, a->slot());
    EXPECT_EQ(third->mapSlots(), std::vector<int>{a->slot()});

    answer = -1;
    EXPECT_EQ(maps.newMapFrame(), nullptr) << "cancelled";
    // Still the two made before, one in the main window and one in monitor 3's frame: cancelling
    // leaves no half-made frame behind.
    EXPECT_EQ(maps.frames().size(), 2u);

    // The real dialog: its list, starting on the main window.
    CSelectMonDlg dialog(offered);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Monitor"));
    EXPECT_EQ(dialog.list()->count(), 2);
    EXPECT_EQ(dialog.list()->itemText(1), QStringLiteral("Monitor[3]"));
    EXPECT_EQ(dialog.chosen(), 0);
    dialog.list()->setCurrentIndex(1);
    EXPECT_EQ(dialog.chosen(), 1);
}

TEST_F(MonitorsThreeScreensTest, ClosingTheSecondOfThreeTabsRenumbersTheThird) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    MapWindows& maps = *MapWindows::of(*main);
    monitors.selectDialog = [](QWidget*, const QStringList&) { return 1; };
    monitors.toggleMonitor(2);
    CMultiMonitorDlg* dlg = monitors.frame(0);
    CMapFrame* second = maps.newMapFrame();
    CMapFrame* third = maps.newMapFrame();
    ASSERT_TRUE(second && third);
    // Tab 0 is the live view, then the two maps in the order they were made.
    ASSERT_EQ(dlg->tabWidget()->count(), 3);
    EXPECT_EQ(dlg->tabIndexOf(third), 2);

    // The tab's close button.
    emit dlg->tabWidget()->tabCloseRequested(1);
    // The second map frame has left the list, so only the third is used from here on.
    EXPECT_EQ(maps.frames().size(), 1u) << "the map frame closed";
    EXPECT_EQ(dlg->tabIndexOf(third), 1);
    // The frame's own numbering and the tab widget's must agree after a removal; a stale index 2
    // would make later lookups miss the window.
    EXPECT_EQ(dlg->tabWidget()->indexOf(third), 1);
    EXPECT_EQ(dlg->windowAt(1), third);
    EXPECT_EQ(dlg->mapSlots(), std::vector<int>{third->slot()});

    // The live view's tab has no close button: only the frame ends it.
    emit dlg->tabWidget()->tabCloseRequested(0);
    // The request for tab 0 is sent by hand and must be ignored, leaving the live view and the
    // remaining map.
    EXPECT_EQ(dlg->tabWidget()->count(), 2);

    // Choosing a tab makes its window the active one.
    dlg->tabWidget()->setCurrentIndex(0);
    CVeyraPane* live = liveViewOf(dlg);
    // Selecting the live view also makes its first pane the active one.
    EXPECT_EQ(main->viewTable().activeView, live->slot());
    EXPECT_EQ(main->viewTable().activePane, 0);
    dlg->tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(main->viewTable().activeMap, third->slot());
    EXPECT_EQ(maps.activeFrame(), third);

    // The frame closes its map frames with it.
    monitors.toggleMonitor(2);
    EXPECT_TRUE(maps.frames().empty());
    EXPECT_EQ(main->viewTable().mapFrames().size(), 0u);
}

TEST_F(MonitorsThreeScreensTest, AMapTabChosenInAMonitorFrameShowsItsMapInProperties) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    MapWindows& maps = *MapWindows::of(*main);
    monitors.selectDialog = [](QWidget*, const QStringList&) { return 1; };
    monitors.toggleMonitor(2);
    CMultiMonitorDlg* dlg = monitors.frame(0);
    CMapFrame* map = maps.newMapFrame();
    ASSERT_NE(map, nullptr);
    const QString picture = QString::fromStdString(folders.dataFile("parking.png"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    // The map is created from a picture path, so the image has to exist on disk first.
    ASSERT_TRUE(image.save(picture));
    ASSERT_NE(map->newMap(QStringLiteral("Parking"), picture), nullptr);
    main->raiseDock(DockIds::kProperties);
    auto* properties = qobject_cast<events::PropertiesPane*>(main->dockContent(DockIds::kProperties));
    ASSERT_NE(properties, nullptr);
    // Emptied so that what the tree shows below comes from choosing the tab, not from creating the
    // map.
    properties->clear();

    // A tab widget reports a change only when the index really changes, so the map's tab has to be
    // left before it can be chosen again.
    dlg->tabWidget()->setCurrentIndex(0);  // the live view
    dlg->tabWidget()->setCurrentIndex(dlg->tabIndexOf(map));
    QTreeWidget* tree = properties->tree();
    ASSERT_GE(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Map"));
    ASSERT_GE(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(1), QStringLiteral("Parking"));
}

TEST_F(MonitorsThreeScreensTest, AScreenThatGoesClosesItsFrame) {
    // The offscreen platform cannot take a screen away while the program
    // runs: the screens come from a list of the test's own from here on.
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    std::vector<CMonitorManager::Monitor> screens = CMonitorManager::applicationScreens();
    ASSERT_EQ(screens.size(), 3u);
    // The list is captured by reference, so the edits below are what the manager reads at the next
    // refresh().
    monitors.monitors().setSource([&] { return screens; });
    monitors.showAll();
    MapWindows& maps = *MapWindows::of(*main);
    // All frames are open, so the list is Monitor[1], Monitor[2], Monitor[3] and position 2 means
    // frame(1).
    monitors.selectDialog = [](QWidget*, const QStringList&) { return 2; };
    CMapFrame* map = maps.newMapFrame();
    // A widget without a parent is its own window(), so a map outside any frame is compared as
    // null.
    ASSERT_EQ(map->parentWidget() ? map->window() : nullptr, monitors.frame(1));
    const int slot3 = liveViewOf(monitors.frame(1))->slot();

    screens.pop_back();  // s2, monitor 3's screen
    monitors.monitors().refresh();
    // Checked without waiting: refresh() must have closed the frame and freed its table entries by
    // the time it returns.
    EXPECT_EQ(monitors.frame(1), nullptr);
    EXPECT_EQ(main->viewTable().view(slot3), nullptr);
    EXPECT_EQ(main->viewTable().monitorFrame(1), nullptr);
    EXPECT_TRUE(maps.frames().empty()) << "its map frame went with it";
    EXPECT_FALSE(monitors.monitorAction(3)->isEnabled());
    ASSERT_NE(monitors.frame(0), nullptr) << "monitor 2's screen is still there";

    // A screen that changes its geometry takes its frame along.
    screens[1].geometry = QRect(1280, 0, 800, 600);
    monitors.monitors().refresh();
    ASSERT_NE(monitors.frame(0), nullptr);
    // The screen shrank from 1024 x 768 to 800 x 600, so a frame left at its old size would stick
    // out.
    EXPECT_TRUE(QRect(1280, 0, 800, 600).contains(monitors.frame(0)->geometry()));

    // Down to one screen: the last frame closes and every entry is disabled.
    screens.pop_back();
    monitors.monitors().refresh();
    EXPECT_TRUE(monitors.openFrames().empty());
    for (int k = 2; k <= 10; ++k)
        EXPECT_FALSE(monitors.monitorAction(k)->isEnabled());
    EXPECT_EQ(main->viewTable().views().size(), 1u);
}

TEST_F(MonitorsThreeScreensTest, DefaultPaneLayoutsFollowTheMonitorNotTheViewSlot) {
    auto main = makeFrame();
    // The file index is 0 for the main window and 1 for monitor 2. The grids differ, 2 x 2 and 3 x
    // 3, so that a layout applied to the wrong view can be told apart.
    main->options().defaultPaneLayoutFile[0] = layoutFile("main", 2);
    main->options().defaultPaneLayoutFile[1] = layoutFile("second", 3);
    // Monitor 3 has none.
    MonitorsPart& monitors = part(*main);
    monitors.showAll();
    EXPECT_EQ(liveViewOf(monitors.frame(0))->paneMgr().layout(), 3) << "loaded as the frame opened";
    // Without a file the view keeps whatever layout it starts with; the value is read rather than
    // assumed.
    const int third = liveViewOf(monitors.frame(1))->paneMgr().layout();

    // Monitor 3's frame opens again in the slot monitor 2's view had.
    const int slot2 = liveViewOf(monitors.frame(0))->slot();
    // The order matters: monitor 2's frame closes, then monitor 3's, and only then does monitor
    // 3's open again, with both slots free, so that its view takes the one monitor 2's had.
    // Choosing layouts by slot would now give it the 3 x 3 grid.
    monitors.toggleMonitor(2);
    monitors.toggleMonitor(3);
    monitors.toggleMonitor(3);
    CVeyraPane* view3 = liveViewOf(monitors.frame(1));
    // The rest proves nothing unless the slot was really reused, hence a fatal check.
    ASSERT_EQ(view3->slot(), slot2);
    EXPECT_EQ(view3->paneMgr().layout(), third);

    // Connecting applies the layouts by monitor: monitor 2's file does not
    // reach monitor 3's view.
    main->controller().applyDefaultPaneLayouts();
    EXPECT_EQ(view3->paneMgr().layout(), third);
    EXPECT_EQ(main->viewTable().view(0)->paneMgr().layout(), 2) << "the main window's";
    monitors.toggleMonitor(2);
    // Both views are first set to another layout, so that the 3 and 2 read below can only come
    // from applying the files again.
    main->viewTable().view(0)->paneMgr().setLayout(1, 0);
    liveViewOf(monitors.frame(0))->paneMgr().setLayout(1, 0);
    main->controller().applyDefaultPaneLayouts();
    EXPECT_EQ(liveViewOf(monitors.frame(0))->paneMgr().layout(), 3);
    EXPECT_EQ(main->viewTable().view(0)->paneMgr().layout(), 2);
}

}  // namespace
