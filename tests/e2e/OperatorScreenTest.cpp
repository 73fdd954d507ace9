// The operator's screen against the recorder simulator: the wall comes back
// after a restart as its recorder connects, the event list receives from the
// first login (and does not when the setting is off), and the keyboard
// reaches the server tree and puts a camera into the selected pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <chrono>

#include "SimulatorProcess.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "events/EventListPane.h"
#include "events/EventTableModel.h"
#include "foundation/PasswordCipher.h"
#include "model/DockIds.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "shell/ServerCommands.h"
#include "shell/ServerTree.h"
#include "support/TempDir.h"
#include "support/qt/QtTestSupport.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// Builds one section for serverList.ini. The name in brackets is the one that entryByName and the
// pane lines of a wall file use later: serverSection("Gate", 1, false) gives [Gate] with port = 1
// and auto_connect = No.
std::string serverSection(const std::string& name, int port, bool autoConnect) {
    std::string hex;
    // The list carries the password in the cipher's text form, so it goes through the same encoder
    // here and is not written as typed.
    Zu::PasswordCipher::encode("00000000", &hex);
    return "[" + name + "]\nip = 127.0.0.1\nport = " + std::to_string(port) +
           "\nusername = Admin\npassword = " + hex + "\nauto_connect = " + (autoConnect ? "Yes" : "No") +
           "\n";
}

// Tests write their files into folders_ before they call start(), because the window is handed
// that folder when it is built. start() and exit() may be paired more than once in a test: folders
// and settings belong to the fixture and outlive each window, which is how a restart is played.
class OperatorScreenTest : public ::testing::Test {
  protected:
    // The window as the program starts it: shown, then the start-up (the wall
    // of the last exit, the automatic connection).
    void start() {
        frame_ = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame_->resize(1280, 800);
        frame_->show();
        // Set between construction and startUp, so the automatic connection already runs under the
        // test's pacing. The function passed in returns 0.0 at every call and so brings in no
        // variation.
        frame_->controller().setPacingForTest(100, [] { return 0.0; });
        frame_->startUp();
    }
    // Closes the window as an operator would and destroys it only once it is hidden. Tests read
    // wall-1.txt right after this returns, so the saving has to be over by then. References from
    // live() and dock pointers die with the window.
    void exit() {
        frame_->close();
        ASSERT_TRUE(waitUntil([&] { return !frame_->isVisible(); }, 20s));
        frame_.reset();
    }
    // A login alone is not enough: the session must also know its cameras and the connecting phase
    // must be over. The entry is looked up afresh at each poll, and a missing one just counts as
    // not ready.
    bool waitLoggedIn(const std::string& name) {
        return waitUntil([&] {
            model::ServerEntry* e = frame_->controller().entryByName(name);
            return e && e->isLoggedIn() && e->session().cameraCount() > 0 && !e->isConnecting();
        }, 30s);
    }
    CVeyraPane& live() { return *frame_->viewTable().view(0); }
    events::EventListPane* eventList() {
        // The cast gives null when the dock holds something else, so the caller checks the pointer
        // before using it.
        return qobject_cast<events::EventListPane*>(frame_->dockContent(DockIds::kEvent));
    }

    veyra_qt_test::Folders folders_;
    veyra_qt_test::ScriptedPrompt prompt_;
    AppSettings settings_;
    // Declared last and so destroyed first: a window left open by a failed test goes before the
    // settings, prompt and folder it was built with.
    std::unique_ptr<CMainFrame> frame_;
};

// One simulator runs through two lives of the window. The first run saves the wall on exit, and
// the second has to rebuild it from the file alone.
TEST_F(OperatorScreenTest, TheWallComesBackAfterARestartAsItsRecorderConnects) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "3", "--name", "Lobby"}));
    veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverSection("Lobby", sim.port(), true));
    start();
    ASSERT_TRUE(waitLoggedIn("Lobby")) << sim.output();
    const int id = frame_->controller().entryByName("Lobby")->id();
    // A 3 x 3 grid on its second page, two cameras in it.
    live().paneMgr().setLayout(3, 9);
    // Panes and cameras count from 0 here. Nine panes from pane 9 make the page 9 to 17, so 10 and
    // 13 are both on screen and can show a picture.
    ASSERT_TRUE(frame_->serverCommands().dropOnPane(live(), 10, id, 2));
    ASSERT_TRUE(frame_->serverCommands().dropOnPane(live(), 13, id, 5));
    ASSERT_TRUE(waitUntil([&] { return live().pane(10)->hasPicture() && live().pane(13)->hasPicture(); }, 60s));
    exit();
    // Emptied here so that the check at the end sees only what the second start asked.
    prompt_.texts.clear();  // "Do you want to exit?"
    const std::string wall = veyra_test::readFile(folders_.dataFile("wall-1.txt"));
    // The file keeps the camera's 0-based index, the 2 given to dropOnPane, and not the 1-based
    // number that a binding holds.
    EXPECT_NE(wall.find("pane10 = Lobby 2"), std::string::npos) << wall;
    EXPECT_NE(wall.find("firstPane = 9"), std::string::npos) << wall;

    start();
    // Grid and page at once; the cameras as the recorder comes.
    EXPECT_EQ(live().paneMgr().layout(), 3);
    // Checked with no wait after start(): grid and page must not depend on the login, which is
    // still to come.
    EXPECT_EQ(live().paneMgr().firstPane(), 9);
    ASSERT_TRUE(waitUntil([&] { return live().pane(10)->hasPicture() && live().pane(13)->hasPicture(); }, 60s))
        << sim.output();
    ASSERT_TRUE(live().pane(10)->binding().has_value());
    // A binding counts cameras from 1, so index 2 in the wall file comes back as camera 3, and
    // index 5 in pane 13 as camera 6.
    EXPECT_EQ(live().pane(10)->binding()->camera, 3);
    EXPECT_EQ(live().pane(13)->binding()->camera, 6);
    // Goes through every pane of the view, not just the visible page, so a camera restored to a
    // wrong place off screen is found too.
    for (int i = 0; i < CVeyraPane::kPanes; ++i)
        if (i != 10 && i != 13) EXPECT_FALSE(live().pane(i)->cameraAssigned()) << i;
    // A restored wall must come up without asking the operator anything; the texts are joined so
    // that a failure shows them.
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

// No simulator is started and the entry does not connect by itself, so the assignment can only
// come from the file and must survive a whole start and exit.
TEST_F(OperatorScreenTest, AWallWhoseRecorderStaysAwayIsKeptForTheNextStart) {
    // The recorder is not there this time: its cameras wait in the wall and
    // are saved again, not lost.
    veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverSection("Gate", 1, false));
    // Written by hand in the form that exit() leaves behind. Four panes from pane 4 make the page
    // 4 to 7, which holds pane 5.
    veyra_test::writeFile(folders_.dataFile("wall-1.txt"),
                          "[wall-1]\nlayout = 2\nfirstPane = 4\npaneCount = 1\npane5 = Gate 7\n");
    start();
    EXPECT_EQ(live().paneMgr().layout(), 2);
    EXPECT_EQ(live().paneMgr().firstPane(), 4);
    // While the recorder is away the assignment waits in the server entry's camera item, not as a
    // picture in the pane. Index 7 is the number from the line "pane5 = Gate 7", and the item must
    // name this view and pane 5.
    const model::CameraItem item = frame_->controller().entryByName("Gate")->cameras[7];
    EXPECT_EQ(item.viewIndex, live().slot());
    EXPECT_EQ(item.paneIndex, 5);
    exit();
    const std::string wall = veyra_test::readFile(folders_.dataFile("wall-1.txt"));
    // The exit has saved the wall once more by now; a save that looked only at connected cameras
    // would drop this line.
    EXPECT_NE(wall.find("pane5 = Gate 7"), std::string::npos) << wall;
    EXPECT_NE(wall.find("layout = 2"), std::string::npos) << wall;
}

// Both a wall and a configured layout file are present, and they differ in grid, pane and camera,
// so each check tells which of the two was loaded.
TEST_F(OperatorScreenTest, ADefaultPaneLayoutFileStillWinsOverTheWall) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "3", "--name", "Lobby"}));
    veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverSection("Lobby", sim.port(), true));
    veyra_test::writeFile(folders_.dataFile("wall-1.txt"),
                          "[wall-1]\nlayout = 3\nfirstPane = 9\npaneCount = 1\npane10 = Lobby 2\n");
    veyra_test::writeFile(folders_.dataFile("start.txt"), "[start]\nlayout = 2\npaneCount = 1\npane0 = Lobby 4\n");
    // The option names the layout file by its full path. All four files have to be in place before
    // start(), as the window reads them while it starts.
    veyra_test::writeFile(folders_.dataFile("options.ini"),
                          "[Pane]\nDefaultPaneLayoutFile-0 = " + folders_.dataFile("start.txt") + "\n");
    start();
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 60s)) << sim.output();
    EXPECT_EQ(live().paneMgr().layout(), 2);
    // Index 4 in start.txt is camera 5 in the binding, which counts from 1.
    EXPECT_EQ(live().pane(0)->binding()->camera, 5);
    EXPECT_FALSE(live().pane(10)->cameraAssigned()) << "the wall of the last exit is not loaded";
}

// Runs the same login with the setting on and then off, each round with its own simulator and
// window, so nothing received in the first can be counted in the second.
TEST_F(OperatorScreenTest, TheEventListReceivesFromTheFirstLoginUnlessTheSettingIsOff) {
    // The recorder raises a camera event every half second, so a list that is receiving fills well
    // inside the waits below.
    const std::string scenario =
        "[EVENT+1]\nat = 0.5\nevery = 0.5\ntimes = 0\nkind = camera\nchannel = 2\ncode = 2\n";
    for (bool receive : {true, false}) {
        SCOPED_TRACE(receive ? "on" : "off");
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({"--model", "3", "--name", "Lobby"}, scenario));
        // Set in both rounds and before start(): the settings object belongs to the fixture and
        // would otherwise carry the last round's value into the new window.
        settings_.setReceiveEventsAtLogin(receive);
        veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverSection("Lobby", sim.port(), true));
        start();
        ASSERT_TRUE(waitLoggedIn("Lobby")) << sim.output();
        events::EventListPane* list = eventList();
        ASSERT_NE(list, nullptr);
        if (receive) {
            ASSERT_TRUE(waitUntil([&] { return list->model().rowCount() > 0; }, 10s)) << "nobody pressed Start";
            EXPECT_EQ(frame_->statusText(), QStringLiteral("[Lobby] Connected"));
            EXPECT_TRUE(list->isReceiving());
            EXPECT_FALSE(list->startAction()->isEnabled());
            EXPECT_TRUE(list->stopAction()->isEnabled());
            // Exactly as Start: the recorder was asked once for its reports.
            int starts = 0;
            // Adds one for each matching message the recorder took in. The count must be exactly
            // 1, so a second request from the login would fail as well.
            for (const JournalEntry& e : sim.journal("command", "in")) starts += e.type == 81;
            EXPECT_EQ(starts, 1);
        } else {
            // That nothing arrives cannot be waited for, so the full two seconds are spent, room
            // for about four events at this rate.
            veyra_qt_test::spin(2s);
            EXPECT_FALSE(list->isReceiving());
            EXPECT_EQ(list->model().rowCount(), 0);
            // Start works as before.
            list->startAction()->trigger();
            // Also proves that the recorder had events to send, so the empty list before was the
            // work of the setting.
            EXPECT_TRUE(waitUntil([&] { return list->model().rowCount() > 0; }, 10s));
        }
        // The window has to go before the simulator, which is local to the loop body and ends with
        // the round.
        exit();
    }
}

TEST_F(OperatorScreenTest, F6ReachesTheServerTreeAndReturnPutsTheCameraIntoTheSelectedPane) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "3", "--name", "Lobby"}));
    veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverSection("Lobby", sim.port(), true));
    start();
    ASSERT_TRUE(waitLoggedIn("Lobby")) << sim.output();
    // Qt reports a focus widget only while one of the program's windows is active, and the key
    // presses below depend on it.
    frame_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame_->isActiveWindow(); }, 2s));
    auto* servers = qobject_cast<CServerListPane*>(frame_->dockContent(DockIds::kServer));
    ASSERT_NE(servers, nullptr);
    ServerTree* tree = servers->tree();
    // The tree takes commands again once the automatic connection is done.
    ASSERT_TRUE(waitUntil([&] { return tree->isEnabled(); }, 10s));
    // Pane 3 is both where F6 must land when it reaches the wall and where Return must put the
    // camera.
    live().selectPane(3);

    // F6 goes round the stops: the wall (its selected pane), the tree, the
    // docks, and back to the wall; Shift+F6 the other way.
    auto press = [&](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to whatever has the focus, as a real one would, or to the window when
        // nothing has it. The result is where the focus is afterwards.
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : frame_.get(), Qt::Key_F6, modifiers);
        return QApplication::focusWidget();
    };
    std::vector<QWidget*> stops;
    // Where the focus starts is not fixed, so the presses are not counted in advance. The limit of
    // 10 ends the loop if the tree is not among the stops.
    for (int i = 0; i < 10 && (stops.empty() || stops.back() != tree); ++i) stops.push_back(press());
    ASSERT_EQ(stops.back(), tree);
    EXPECT_EQ(press(Qt::ShiftModifier), live().pane(3)) << "the stop before the tree is the wall";
    std::vector<QWidget*> round;
    for (int i = 0; i < 10 && (round.empty() || round.back() != live().pane(3)); ++i) round.push_back(press());
    EXPECT_EQ(round.back(), live().pane(3)) << "round to the wall again";
    // With only the tree and the wall in the circle the round would have two stops; the third
    // shows that another dock takes part.
    EXPECT_GE(round.size(), 3u) << "the tree and at least one more dock on the way";
    // Leaves the focus on the tree for the steps that follow, besides checking that the circle
    // repeats.
    EXPECT_EQ(press(), tree);

    // Down to the fifth camera of the tree (filled once the configuration
    // has come), then Return.
    QTreeWidgetItem* root = servers->rootOf(frame_->controller().entryByName("Lobby")->id());
    ASSERT_NE(root, nullptr);
    // Index 4 is needed below, hence more than four children. The root is tested first because
    // child(0) is null while it is empty.
    ASSERT_TRUE(waitUntil([&] { return root->childCount() > 0 && root->child(0)->childCount() > 4; }, 20s));
    tree->setCurrentItem(root->child(0)->child(4));
    QTest::keyClick(tree, Qt::Key_Return);
    // Read right after the key press with no wait: Return binds the pane at once, and only the
    // picture takes time.
    ASSERT_TRUE(live().pane(3)->binding().has_value());
    EXPECT_EQ(live().pane(3)->binding()->camera, 5);
    EXPECT_TRUE(waitUntil([&] { return live().pane(3)->hasPicture(); }, 60s));
}

}  // namespace
}  // namespace e2e
