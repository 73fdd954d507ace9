// The main window: its docks and their layouts, the View menu, the options
// file, the view table's limit, the shutdown sequence, and the server list
// while Connect All runs.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDockWidget>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>

#include "display/CVeyraPane.h"
#include "foundation/TcpServer.h"
#include "shell/AppSettings.h"
#include "shell/CCustomizeDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "shell/ServerCommands.h"
#include "model/DockIds.h"
#include "support/qt/QtTestSupport.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::Folders;
using veyra_qt_test::ScriptedPrompt;

// Gives each test its own folders, scripted prompt and settings. The frames are locals of the test
// bodies, so they are destroyed before these members, which they use until then.
class MainFrameTest : public ::testing::Test {
  protected:
    // Files a test wants the window to find, such as serverList.ini, must be written before this
    // call. Calling it again after the first window has gone acts as a restart, because both
    // windows share settings_ and the data folder.
    std::unique_ptr<CMainFrame> makeFrame() {
        auto frame = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame->resize(1280, 800);
        frame->show();
        return frame;
    }
    // Closes the window through its shutdown, answering with the prompt's script.
    static void closeFrame(CMainFrame& frame) {
        // close() only starts the shutdown, which goes on in the event loop. The wait ends when
        // the window is hidden, meaning the exit went through, or when isClosing() is false again,
        // meaning it was called off.
        frame.close();
        veyra_qt_test::waitUntil([&] { return !frame.isVisible() || !frame.isClosing(); }, 20s);
    }

    // Members are constructed in this order and destroyed in reverse, so the folders exist before
    // settings_ is made and are still there when it is destroyed.
    Folders folders_;
    ScriptedPrompt prompt_;
    AppSettings settings_;
};

TEST_F(MainFrameTest, EightDocksWithTheirTitlesAndNames) {
    auto frame = makeFrame();
    const std::map<int, QString> titles = {
        {DockIds::kServer, "Server"}, {DockIds::kProperties, "Properties"}, {DockIds::kClock, "Clock"},
        {DockIds::kEvent, "Event"},   {DockIds::kPtz, "PTZ"},               {DockIds::kSearch, "Search"},
        {DockIds::kAlarm, "Alarm"},   {DockIds::kMap, "Map"}};
    for (const auto& [id, title] : titles) {
        QDockWidget* dock = frame->dock(id);
        ASSERT_NE(dock, nullptr) << id;
        EXPECT_EQ(dock->windowTitle(), title);
        EXPECT_EQ(dock->accessibleName(), title);
        // The object name is built from the dock's id, for example "dock-" followed by the value
        // of DockIds::kServer, so it does not depend on the title.
        EXPECT_EQ(dock->objectName(), QStringLiteral("dock-%1").arg(id));
    }
    EXPECT_EQ(frame->dockWidgetArea(frame->dock(DockIds::kServer)), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->dock(DockIds::kEvent)), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->dock(DockIds::kPtz)), Qt::RightDockWidgetArea);
    // tabifiedDockWidgets() leaves out the dock it is asked about, so 3 means a group of four
    // tabs.
    EXPECT_EQ(frame->tabifiedDockWidgets(frame->dock(DockIds::kPtz)).size(), 3);
    EXPECT_NE(frame->dockContent(DockIds::kServer), nullptr) << "made when first shown";
    // Every part is installed: each dock gets its content when it is shown.
    for (const auto& [id, title] : titles) {
        frame->dock(id)->show();
        frame->dock(id)->raise();  // a tabbed dock is shown when its tab is raised
        EXPECT_NE(frame->dockContent(id), nullptr) << title.toStdString();
    }

    // Screen readers and automation find the window's parts by their names.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame.get());
    // An assertion that ends the test, because the walk below would otherwise collect no names and
    // hide the real cause.
    ASSERT_NE(window, nullptr);
    QStringList names;
    // A std::function, since the lambda has to call itself by name. The depth limit bounds the
    // walk, and null children are skipped.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        if (!a || depth > 6) return;
        names << a->text(QAccessible::Name);
        for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
    };
    walk(window, 0);
    for (const char* name : {"Server", "Event", "Menu Bar", "Status Bar", "Servers", "LIVE", "Pane 1"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
}

TEST_F(MainFrameTest, HideAllShowAllAndRestoreDefaultPosition) {
    auto frame = makeFrame();
    QDockWidget* server = frame->dock(DockIds::kServer);
    // Goes through the menu's action and not the docks, so the last check also shows that the
    // dock's own toggle in the menu follows.
    frame->action(QStringLiteral("HideAll"))->trigger();
    for (int id : DockIds::kAll) EXPECT_FALSE(frame->dock(id)->isVisible()) << id;
    EXPECT_FALSE(frame->action(QStringLiteral("ToggleServer"))->isChecked());
    frame->action(QStringLiteral("ShowAll"))->trigger();
    veyra_qt_test::spin(50ms);
    for (int id : {DockIds::kServer, DockIds::kProperties, DockIds::kClock, DockIds::kEvent})
        EXPECT_TRUE(frame->dock(id)->isVisible()) << id;
    EXPECT_EQ(frame->dockWidgetArea(server), Qt::LeftDockWidgetArea) << "where it was";

    // Moves the dock behind the menu's back, to give the restore something to undo. The assertion
    // after it matters: had the dock stayed on the left, the final check would pass without the
    // restore doing anything.
    frame->addDockWidget(Qt::RightDockWidgetArea, server);
    ASSERT_EQ(frame->dockWidgetArea(server), Qt::RightDockWidgetArea);
    frame->action(QStringLiteral("RestoreDefaultPosition"))->trigger();
    EXPECT_EQ(frame->dockWidgetArea(server), Qt::LeftDockWidgetArea);
}

TEST_F(MainFrameTest, CaptionSwitchesAreSavedAtOnceAndSurviveARestart) {
    {
        auto frame = makeFrame();
        QAction* name = frame->action(QStringLiteral("CaptionName"));
        EXPECT_TRUE(name->isChecked());
        name->trigger();
        EXPECT_FALSE(name->isChecked());
        // Read while the window is still open, so the switch has to be saved when it is triggered
        // and not at the shutdown.
        EXPECT_NE(veyra_test::readFile(folders_.dataFile("options.ini")).find("ShowCameraName = No"),
                  std::string::npos);
        // The shutdown asks whether to exit, so the answer has to be in the script before the
        // window is closed.
        prompt_.answers = {Prompt::Answer::kYes};
        closeFrame(*frame);
    }
    auto again = makeFrame();
    EXPECT_FALSE(again->action(QStringLiteral("CaptionName"))->isChecked());
    // The other caption switch was not touched and must come back as it was: saving one does not
    // reset its neighbour.
    EXPECT_TRUE(again->action(QStringLiteral("CaptionEvent"))->isChecked());
    EXPECT_FALSE(again->options().showCameraName);
}

TEST_F(MainFrameTest, OptionsFileWrittenWhenMissingKeptAndToldWhenUnreadable) {
    {
        auto frame = makeFrame();
        // No options file was put in the folder, so the one found here was written by the window
        // itself at its start.
        EXPECT_NE(veyra_test::readFile(folders_.dataFile("options.ini")).find("[Pane]"), std::string::npos);
    }
    // Something that exists but cannot be read is left alone.
    const std::string path = folders_.dataFile("options.ini");
    // The file written by the first window has to go first, since mkdir fails on a path that
    // exists. A folder in its place exists but cannot be read as a file, whichever user runs the
    // test.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    auto frame = makeFrame();
    // The message may come from the event loop after the window is shown, so the test waits for
    // it. The size check then demands exactly one, whether the wait succeeded or ran out.
    veyra_qt_test::waitUntil([&] { return !prompt_.texts.isEmpty(); }, 2s);
    ASSERT_EQ(prompt_.texts.size(), 1);
    EXPECT_TRUE(prompt_.texts.front().contains(QStringLiteral("cannot be read")));
}

// options.ini and serverList.ini as links (to a copy of a file elsewhere)
// and as files far too large: nothing is written through or over them, and
// each is said once, with why, when it matters.
TEST_F(MainFrameTest, SettingsFilesThatAreLinksOrFarTooLargeAreKept) {
    const std::string options = folders_.dataFile("options.ini");
    const std::string servers = folders_.dataFile("serverList.ini");
    const std::string elsewhere = folders_.dataFile("elsewhere.txt");
    // Both links point to this one file, so a single comparison at the end shows whether either
    // save went through its link.
    ASSERT_TRUE(veyra_test::writeFile(elsewhere, "[Pane]\nShowCameraName = Yes\n"));
    ASSERT_EQ(::symlink(elsewhere.c_str(), options.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), servers.c_str()), 0);
    {
        auto frame = makeFrame();
        EXPECT_TRUE(prompt_.texts.isEmpty()) << "read through: nothing to say yet";
        // Switching the caption is what forces a save. The save is refused because of the link, so
        // the action has to go back to its checked state and agree with the file.
        frame->action(QStringLiteral("CaptionName"))->trigger();
        EXPECT_TRUE(prompt_.has(QStringLiteral("Failed to save '%1': it is a symbolic link")
                                    .arg(QString::fromStdString(options))))
            << prompt_.texts.join('|').toStdString();
        EXPECT_TRUE(frame->action(QStringLiteral("CaptionName"))->isChecked()) << "not switched";
        QString error;
        // A refused entry is reported by a negative return value, with the reason in error; no
        // message box is expected for it here.
        EXPECT_LT(frame->controller().addEntry({"Gate", "10.0.0.5", 5000, "admin", "pw", false},
                                               &error),
                  0);
        EXPECT_EQ(error, QStringLiteral("Failed to save %1: it is a symbolic link (it is left as "
                                        "it is)")
                             .arg(QString::fromStdString(servers)));
    }
    // The window has been destroyed by now, so this also covers anything it might save on its way
    // out.
    EXPECT_EQ(veyra_test::readFile(elsewhere), "[Pane]\nShowCameraName = Yes\n");

    // unlink() on a symbolic link removes the link itself; the file it points to stays.
    ASSERT_EQ(::unlink(options.c_str()), 0);
    ASSERT_EQ(::unlink(servers.c_str()), 0);
    // 5,000,000 bytes is above the 4 MiB limit of 4,194,304 named in the message, so the file must
    // be refused for its size before its content matters.
    const std::string big(5 * 1000 * 1000, '#');
    ASSERT_TRUE(veyra_test::writeFile(options, big));
    ASSERT_TRUE(veyra_test::writeFile(servers, big));
    prompt_.texts.clear();
    auto frame = makeFrame();
    // One message per file is expected. They are joined before searching, so the test does not
    // depend on which file is reported first.
    veyra_qt_test::waitUntil([&] { return prompt_.texts.size() >= 2; }, 2s);
    const QString all = prompt_.texts.join('|');
    EXPECT_TRUE(all.contains(QStringLiteral("The options file '%1' cannot be read (it is too large)")
                                 .arg(QString::fromStdString(options))))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("larger than any server list can be (at most 4 MiB)")))
        << all.toStdString();
    // Another switch that wants to save. This time the obstacle is the unreadable content, which
    // must not be replaced by a fresh file.
    frame->action(QStringLiteral("CaptionEvent"))->trigger();
    EXPECT_TRUE(prompt_.texts.last().contains(QStringLiteral("kept as it is"))) << "not written over";
    // Compared inside EXPECT_TRUE: on a mismatch EXPECT_EQ would print both texts, five million
    // characters each.
    EXPECT_TRUE(veyra_test::readFile(options) == big);
    EXPECT_TRUE(veyra_test::readFile(servers) == big);
}

TEST_F(MainFrameTest, StatusBarSaysReadyWhenGivenNoText) {
    auto frame = makeFrame();
    auto* status = frame->statusBar()->findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Ready"));
    // The signal is emitted by hand, so no connection is needed. The label is read right after it
    // with no event loop in between, which requires the window to update it directly.
    emit frame->controller().statusText(QStringLiteral("[Gate] Connecting...."));
    EXPECT_EQ(status->text(), QStringLiteral("[Gate] Connecting...."));
    // Screen readers read the text itself as the label's name.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("[Gate] Connecting...."));
    // An empty text means nothing to report, and the label falls back to "Ready". The accessible
    // name must follow it back as well.
    emit frame->controller().statusText(QString());
    EXPECT_EQ(status->text(), QStringLiteral("Ready"));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Ready"));
}

TEST_F(MainFrameTest, TheNinetyFirstViewIsRefused) {
    auto frame = makeFrame();
    // The count starts at 1 because the window makes the live view itself. The loop can thus add
    // kViewSlots - 1 views, and the call after those returns nullptr and is not counted.
    int made = 1;  // "LIVE"
    while (frame->createView(static_cast<int>(CVeyraPane::Kind::kSearch), QStringLiteral("S")) != nullptr)
        ++made;
    EXPECT_EQ(made, ViewTable::kViewSlots);
    // Exactly one message: the views that fitted were made silently, and only the refused one was
    // reported.
    EXPECT_EQ(prompt_.texts, QStringList{QStringLiteral("Any more can not create the pane.")});
    // Frees a slot in the middle of the table, so the next view can only be made if the table
    // looks for gaps and does not just count upwards.
    frame->closeView(5);
    EXPECT_NE(frame->createView(static_cast<int>(CVeyraPane::Kind::kSearch), QStringLiteral("S")), nullptr)
        << "a freed slot is used again";
}

TEST_F(MainFrameTest, TheLiveViewStaysWhenItsWindowIsClosedASearchViewGoes) {
    auto frame = makeFrame();
    QMdiArea* area = frame->mdiArea();
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* live = area->subWindowList().front();
    // Closing the live view's window must be turned down: the view keeps slot 0 and its window
    // stays visible in the area.
    live->close();  // its tab's close, Ctrl+F4
    veyra_qt_test::spin(50ms);
    EXPECT_NE(frame->viewTable().view(0), nullptr);
    EXPECT_TRUE(live->isVisible());
    EXPECT_EQ(area->subWindowList().size(), 1);

    CVeyraPane* search = frame->createView(static_cast<int>(CVeyraPane::Kind::kSearch), QStringLiteral("Search - Gate"));
    ASSERT_NE(search, nullptr);
    // The slot number is noted now because the pane is gone after its window closes, and the table
    // has to be asked by number and not through a dangling pointer.
    const int slot = search->slot();
    ASSERT_EQ(area->subWindowList().size(), 2);
    // Two windows: a tab each, and only the search view's can be closed.
    QTabBar* tabs = area->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    veyra_qt_test::spin(50ms);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("LIVE"));
    const auto side = QTabBar::RightSide;
    // A null tab button is how QTabBar says that the tab has no widget on that side.
    EXPECT_EQ(tabs->tabButton(0, side), nullptr) << "LIVE has no close button";
    EXPECT_NE(tabs->tabButton(1, side), nullptr);
    // subWindowList() is in creation order by default, so back() is the search view's window and
    // front() the live one.
    area->subWindowList().back()->close();
    // The view leaves the table through the event loop and not necessarily within close(), hence
    // the wait.
    ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return frame->viewTable().view(slot) == nullptr; }, 2s));
    veyra_qt_test::spin(50ms);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_FALSE(tabs->isVisible()) << "one window again: no tab bar";
}

TEST_F(MainFrameTest, ActivatingAWindowMakesItsViewAndItsSelectedPaneTheActiveOnes) {
    auto frame = makeFrame();
    CVeyraPane* live = frame->viewTable().view(0);
    // Pane 5 is selected before the search view exists. To pass below, the selection has to be
    // remembered per view, as the table's single activePane is overwritten by the search view's
    // pane 2.
    live->selectPane(5);
    CVeyraPane* search = frame->createView(static_cast<int>(CVeyraPane::Kind::kSearch), QStringLiteral("Search"));
    ASSERT_NE(search, nullptr);
    search->selectPane(2);
    // Creating a view also activates it. Without this starting point, the switch to the live view
    // would prove nothing.
    ASSERT_EQ(frame->viewTable().activeView, search->slot());
    QMdiArea* area = frame->mdiArea();
    // Switching back must update three things together: the active view's slot, the active pane
    // taken from that view's own selection, and the pointer activeView() returns.
    area->setActiveSubWindow(area->subWindowList().front());
    EXPECT_EQ(frame->viewTable().activeView, live->slot());
    EXPECT_EQ(frame->viewTable().activePane, 5);
    EXPECT_EQ(frame->activeView(), live) << "what PTZ and Show in Selected Pane act on";
    area->setActiveSubWindow(area->subWindowList().back());
    EXPECT_EQ(frame->viewTable().activeView, search->slot());
    EXPECT_EQ(frame->viewTable().activePane, 2);
}

// A recorder that accepts the connection and never answers the login.
class SilentRecorder {
  public:
    // Port 0 lets the system choose a free port, so several of these can listen at once. port()
    // gives the chosen number for the server list file.
    SilentRecorder() { server_.listen("127.0.0.1", 0); }
    int port() const { return server_.port(); }

  private:
    Zu::TcpServer server_;
};

TEST_F(MainFrameTest, ShutdownWaitsForALoggingInConnectionWithoutBlocking) {
    SilentRecorder recorder;
    // Written before the window is made, as the window takes its entries from this file. The port
    // is only known once the recorder listens.
    veyra_test::writeFile(folders_.dataFile("serverList.ini"),
                          "[Silent]\nip = 127.0.0.1\nport = " + std::to_string(recorder.port()) +
                              "\nusername = admin\npassword = \nauto_connect = Yes\n");
    auto frame = makeFrame();
    frame->controller().connectEntry(frame->controller().entries().front()->id());
    // The shutdown has to begin in the middle of a login, so the test goes on only when the
    // controller reports an entry as connecting.
    ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return frame->controller().connectingEntry() != nullptr; }));

    // The event loop keeps running while the shutdown waits for the connection.
    int ticks = 0;
    // Counts 10 ms ticks. They arrive only while the event loop runs, so a shutdown that blocked
    // the thread would leave the count where it was.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    prompt_.answers = {Prompt::Answer::kYes};
    const auto start = std::chrono::steady_clock::now();
    // Starts at -1 to tell two failures apart: -1 at the end means the question never came, while
    // 0 means it came but the event loop had been blocked until then.
    int ticksAtQuestion = -1;
    long long msAtQuestion = 0;
    // Runs while a message box is open, before its answer takes effect, so the values are those of
    // the moment the user is asked. Other message boxes are ignored by their text.
    prompt_.whileOpen = [&](const QString& text) {
        if (text != QStringLiteral("Do you want to exit?")) return;
        ticksAtQuestion = ticks;
        msAtQuestion = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
        EXPECT_EQ(frame->controller().connectingEntry(), nullptr) << "asked only once it has ended";
    };
    frame->close();
    ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return !frame->isVisible(); }, 15s));
    ASSERT_GE(ticksAtQuestion, 0) << "the question was asked";
    // The recorder never answers, so only the shutdown itself can end the
    // connection: well before the connection's own 10-second limit, with the
    // event loop running meanwhile.
    EXPECT_GT(ticksAtQuestion, 0);
    // 5000 ms is half of the connection's own 10-second limit, so a shutdown that just waited for
    // that limit would fail here.
    EXPECT_LT(msAtQuestion, 5000);
}

TEST_F(MainFrameTest, NoAtTheQuestionKeepsBothFlagsOfEveryEntry) {
    veyra_test::writeFile(folders_.dataFile("serverList.ini"),
                          "[Auto]\nip = 127.0.0.1\nport = 1\nusername = a\npassword = \nauto_connect = Yes\n"
                          "[Manual]\nip = 127.0.0.1\nport = 2\nusername = a\npassword = \nauto_connect = No\n");
    auto frame = makeFrame();
    ConnectionController& c = frame->controller();
    ASSERT_EQ(c.entries().size(), 2u);
    model::ServerEntry* automatic = c.entryByName("Auto");
    // Set in memory only, so that a list loaded again from the file could be told from one that
    // was left alone.
    automatic->keepConnected = true;
    prompt_.answers = {Prompt::Answer::kNo};
    frame->close();
    // Waits for the question first. The short spin after it lets the answer No take effect before
    // the window's state is checked.
    veyra_qt_test::waitUntil([&] { return prompt_.has(QStringLiteral("Do you want to exit?")); });
    veyra_qt_test::spin(50ms);
    EXPECT_TRUE(frame->isVisible());
    // The closing state has to be cleared as well, because an exit that was called off must leave
    // the window able to be closed again later.
    EXPECT_FALSE(frame->isClosing());
    EXPECT_TRUE(automatic->record().autoConnect);
    EXPECT_TRUE(automatic->keepConnected) << "kept, not re-read from the file";
    // The two entries start with opposite flags, so setting every flag to the same value, either
    // way, would be noticed.
    EXPECT_FALSE(c.entryByName("Manual")->record().autoConnect);
}

}  // namespace

TEST_F(MainFrameTest, ConnectAllDisablesTheWholeServerListUntilItEnds) {
    // Two entries whose recorders never answer the login: the run lasts one
    // pause between them.
    SilentRecorder a, b;
    veyra_test::writeFile(folders_.dataFile("serverList.ini"),
                          "[A]\nip = 127.0.0.1\nport = " + std::to_string(a.port()) +
                              "\nusername = admin\npassword = \nauto_connect = No\n"
                              "[B]\nip = 127.0.0.1\nport = " + std::to_string(b.port()) +
                              "\nusername = admin\npassword = \nauto_connect = No\n");
    auto frame = makeFrame();
    // Has to be set before the run starts. The function returns 0.0 each time, so nothing it feeds
    // varies between runs, and the pause is long enough for the disabled state to be seen.
    frame->controller().setPacingForTest(600, [] { return 0.0; });
    ServerCommands& commands = frame->serverCommands();
    auto* pane = static_cast<CServerListPane*>(frame->dockContent(DockIds::kServer));
    ASSERT_NE(pane, nullptr);
    // Selects A, the first entry the run connects, so that the Connect command can be checked
    // against its state at the end.
    pane->selectEntry(frame->controller().entryByName("A")->id());
    QList<QAction*> serverMenu = frame->action(QStringLiteral("ServerMenu"))->menu()->actions();
    // Separators are actions too, but not commands. The fixed count of 11 makes this test fail
    // when a command is added or lost, so the change is noticed here.
    serverMenu.removeIf([](QAction* x) { return x->isSeparator(); });
    ASSERT_EQ(serverMenu.size(), 11);
    // Shows that the command was available before, so that finding it disabled afterwards is the
    // effect of the run.
    ASSERT_TRUE(commands.addAction()->isEnabled());

    commands.connectAllAction()->trigger();
    // Checked straight after the trigger, with no event loop in between: the list must be closed
    // to the user before another click could reach it.
    EXPECT_FALSE(pane->isEnabled()) << "tree and toolbar";
    for (QAction* x : serverMenu) EXPECT_FALSE(x->isEnabled()) << x->objectName().toStdString();

    // The run ends although neither recorder has answered. It covers starting the connections with
    // their pause, not waiting for the logins to finish.
    ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return !frame->controller().isConnectAllRunning(); }, 10s));
    EXPECT_TRUE(pane->isEnabled());
    for (QAction* x : {commands.connectAllAction(), commands.addAction(), commands.scanAction(),
                       commands.disconnectAction()})
        EXPECT_TRUE(x->isEnabled()) << x->objectName().toStdString();
    // With the run over, each command depends on its own conditions again, and the selected entry
    // A is still in the middle of its login.
    EXPECT_FALSE(commands.connectAction()->isEnabled()) << "A is logging in";
    // Both logins are still open because the recorders never answer, so they are ended here and
    // not left to the destruction of the window.
    frame->controller().disconnectEverything();
}

// A layout file the window cannot use is told once, not at every connect that
// tries it again, and again after it worked in between.
TEST_F(MainFrameTest, ALayoutFileThatCannotBeReadIsToldOnce) {
    // pane.txt is there but cannot be read (a folder stands in its place).
    const std::string paneTxt = folders_.dataFile("pane.txt");
    ASSERT_EQ(mkdir(paneTxt.c_str(), 0700), 0);
    const std::string wall = folders_.dataFile("wall.txt");
    veyra_test::writeFile(folders_.dataFile("serverList.ini"),
                          "[Gone]\nip = 127.0.0.1\nport = 1\nusername = a\npassword = \nauto_connect = No\n");
    auto frame = makeFrame();
    const QString paneText =
        QStringLiteral("Failed to open '%1' (it is a folder)").arg(QString::fromStdString(paneTxt));
    // This first message has to be seen before another view is made; only then does a count of 1
    // below mean that the second failure was kept quiet.
    ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return prompt_.has(paneText); }));
    frame->createView(static_cast<int>(CVeyraPane::Kind::kLive), QStringLiteral("Another"));
    veyra_qt_test::spin(50ms);
    EXPECT_EQ(prompt_.count(paneText), 1) << "not again for the next view";

    // Monitor 0's default layout file is missing: told at the first connect only.
    frame->options().defaultPaneLayoutFile[0] = wall;
    const int id = frame->controller().entries().front()->id();
    // "Failed to open '<path>'" and why.
    const QString wallText =
        QStringLiteral("Failed to open '%1' (No such file or directory)").arg(QString::fromStdString(wall));
    // Disconnecting inside the loop makes the second round a new connect, which tries the missing
    // layout file again. The reason for the failure is the same both times, so only the first is
    // told.
    for (int i = 0; i < 2; ++i) {
        frame->controller().connectEntry(id);
        veyra_qt_test::spin(100ms);
        frame->controller().disconnectEntry(id);
    }
    EXPECT_EQ(prompt_.count(wallText), 1) << prompt_.texts.join('|').toStdString();

    // It works once, then fails again: told again.
    veyra_test::writeFile(wall, "[wall]\nlayout = 2\npaneCount = 0\n");
    // A successful read makes the window forget that this file failed before. Without it, the
    // failure after the removal would count as a repeat and stay silent.
    frame->controller().applyDefaultPaneLayouts();
    std::remove(wall.c_str());
    frame->controller().applyDefaultPaneLayouts();
    veyra_qt_test::spin(50ms);
    // One message from the two connects above and one after the file had worked in between make 2.
    EXPECT_EQ(prompt_.count(wallText), 2);
}

// "Customize": the shortcuts the user gives are kept in the settings and come
// back at the next start; a sequence another command holds is refused.
TEST_F(MainFrameTest, CustomizedShortcutsAreKeptAndAClashIsRefused) {
    auto frame = makeFrame();
    QAction* customize = frame->findChild<QAction*>(QStringLiteral("Customize"));
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->text(), QStringLiteral("&Customize..."));
    QMenu* tools = nullptr;
    // Finds the menu through the Options action it holds, so the test does not rely on the menu's
    // title or position. The loop also meets objects that are not menus, and the cast skips them.
    for (QObject* o : frame->action(QStringLiteral("Options"))->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) tools = menu;
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->actions().contains(customize)) << "beside Options";
    QAction* map = frame->findChild<QAction*>(QStringLiteral("NewMapFrame"));
    ASSERT_NE(map, nullptr);
    // The default the test starts from. It has to differ from the new sequence, or the assignment
    // below could not be seen.
    ASSERT_EQ(map->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));

    bool driven = false;
    QTimer driver;
    // customize->trigger() further down returns only after the dialog is closed, so the dialog has
    // to be worked from a timer that fires in its event loop. Ticks before it is visible do
    // nothing, and driven is set before the first step so that a later tick cannot start the steps
    // again.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = frame->findChild<CCustomizeDlg*>();
        if (!dialog || !dialog->isVisible() || driven) return;
        driven = true;
        ASSERT_TRUE(dialog->selectCommand(QStringLiteral("NewMapFrame")));
        dialog->keyEdit()->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+M")));
        dialog->assignButton()->click();
        // The full-screen command's F11 is refused for Connect.
        ASSERT_TRUE(dialog->selectCommand(QStringLiteral("Connect")));
        dialog->keyEdit()->setKeySequence(QKeySequence(Qt::Key_F11));
        dialog->assignButton()->click();
        // The exit command loses its shortcut.
        ASSERT_TRUE(dialog->selectCommand(QStringLiteral("Exit")));
        dialog->removeButton()->click();
        // Accepting closes the dialog with the changes kept, and lets the trigger() call that
        // opened it return.
        dialog->accept();
    });
    driver.start(20);
    customize->trigger();
    // Without this check, a dialog that never opened would show up only as unchanged shortcuts.
    ASSERT_TRUE(driven);
    EXPECT_TRUE(prompt_.has(
        QStringLiteral("'F11' is already the shortcut of 'View > Full Screen'. Remove it there first.")))
        << prompt_.texts.join('|').toStdString();
    EXPECT_EQ(map->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    // The refused F11 must not be given to Connect in part: the command stays without a shortcut,
    // as the clash is not settled by taking the key from its holder.
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("Connect"))->shortcut().isEmpty());
    EXPECT_TRUE(frame->action(QStringLiteral("Exit"))->shortcut().isEmpty());
    // A separate QSettings object on the same file, read while the window is open, so the
    // shortcuts must have been stored when the dialog was accepted. The key ends in the action's
    // object name.
    QSettings stored(folders_.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("CommandBars/Shortcuts/NewMapFrame")).toString(),
              QStringLiteral("Ctrl+Shift+M"));

    // The next start: the same keys.
    frame->setAskOnExit(false);
    // With the question switched off, the shutdown runs through without an answer in the script.
    closeFrame(*frame);
    // Destroys the first window before the second is made, so the two do not share the settings at
    // the same time.
    frame.reset();
    auto again = makeFrame();
    EXPECT_EQ(again->findChild<QAction*>(QStringLiteral("NewMapFrame"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    // A removed shortcut has to be stored as removed. If it were merely left out of the settings,
    // the next start would give Exit its default back.
    EXPECT_TRUE(again->action(QStringLiteral("Exit"))->shortcut().isEmpty());
    // Full Screen was never changed in the dialog, so it still has its default, and the refused
    // clash did not cost it the key.
    EXPECT_EQ(again->action(QStringLiteral("FullScreen"))->shortcut(), QKeySequence(Qt::Key_F11));
}
