// The window's connection management against the recorder simulator: the
// server tree filling and emptying, reports shown once, Connect All, keeping
// an entry connected through a restart of its recorder, the drop of cameras
// onto panes and the live video that follows, hidden and disabled cameras,
// and a live pane's BMP snapshot and AVI recording.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <thread>

#include "WindowFixture.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "model/DockIds.h"
#include "shell/ServerCommands.h"
#include "support/TempDir.h"
#include "support/qt/QtTestSupport.h"
#include "ui/NoticeBanner.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

using WindowConnectionTest = WindowFixture;

TEST_F(WindowConnectionTest, ConnectFillsTheTreeAndDisconnectEmptiesIt) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "2", "--name", "Lobby"}));
    open(serverSection("Lobby", sim.port()));
    const int id = idOf("Lobby");
    controller().connectEntry(id);
    ASSERT_TRUE(waitLoggedIn("Lobby")) << sim.output();
    // The same row is used again after the disconnect, so the entry's item must outlive the
    // connection, with its three groups (cameras, alarm inputs, alarm outputs) in this order.
    QTreeWidgetItem* root = pane_->rootOf(id);
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Camera"));
    EXPECT_EQ(root->child(0)->childCount(), 8) << "model 2: eight cameras";
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("CAM01"));
    EXPECT_EQ(root->child(1)->childCount(), 8) << "eight alarm inputs";
    EXPECT_EQ(root->child(2)->childCount(), 4) << "four alarm outputs";
    // The actions checked next follow the selected entry. A connected one can be disconnected, but
    // neither connected again nor deleted.
    pane_->selectEntry(id);
    ServerCommands& commands = frame_->serverCommands();
    EXPECT_FALSE(commands.connectAction()->isEnabled());
    EXPECT_TRUE(commands.disconnectAction()->isEnabled());
    EXPECT_FALSE(commands.deleteAction()->isEnabled());

    commands.disconnectAction()->trigger();
    // The tree empties some time after the trigger, so the cameras are waited for before the state
    // of the row and the entry is checked.
    ASSERT_TRUE(waitUntil([&] { return root->child(0)->childCount() == 0; }));
    EXPECT_FALSE(root->font(0).bold());
    EXPECT_FALSE(controller().entry(id)->hasCommandConnection());
    EXPECT_TRUE(commands.connectAction()->isEnabled());
    // A connection ended by the user is no error, so neither the login nor the disconnect may have
    // raised a box.
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowConnectionTest, ARefusalIsShownOnceEvenWhenItArrivesAgainWhileTheBoxIsOpen) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--name", "Gate"}));
    open(serverSection("Gate", sim.port(), "wrong-password"));
    const int id = idOf("Gate");
    int refusalsSeen = 0;
    prompt_.whileOpen = [&](const QString& text) {
        // The counter goes up only for a refusal text, since other texts return before reaching
        // it. The first refusal finds 0 and goes on to connect again; a later one finds 1 and
        // returns, so a second box could not start a third attempt.
        if (!text.contains(QStringLiteral("Invalid Password")) || refusalsSeen++ > 0) return;
        // While the first box is open, the same refusal arrives again.
        controller().connectEntry(id);
        // Gives the second attempt time to be answered while the first box is still open. The
        // result is not checked, as the count at the end decides; the spin after it lets the
        // window handle the reply.
        waitUntil([&] { return sim.journal("command", "out").size() >= 4; }, 5s);
        veyra_qt_test::spin(300ms);
    };
    controller().connectEntry(id);
    ASSERT_TRUE(waitUntil([&] { return refusalsSeen > 0; }, 10s)) << sim.output();
    // A second box might still come after the first is seen, so the window runs a little longer
    // before the boxes are counted.
    veyra_qt_test::spin(300ms);
    EXPECT_EQ(prompt_.count(QStringLiteral("[Gate] Invalid Password")), 1)
        << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowConnectionTest, ConnectAllGoesInListOrderOneEntryAtATime) {
    SimulatorProcess a, b, c;
    ASSERT_TRUE(a.start({"--model", "1"}));
    ASSERT_TRUE(b.start({"--model", "1"}));
    ASSERT_TRUE(c.start({"--model", "1"}));
    // Written out of order: the list is in name order.
    open(serverSection("Charlie", c.port()) + serverSection("Alpha", a.port()) +
         serverSection("Bravo", b.port()));
    std::vector<std::pair<QString, std::chrono::steady_clock::time_point>> starts;
    // Connected before the trigger, so the first entry's text is not missed. Each text is stored
    // with its time, which lets one list prove both the order and the spacing.
    QObject::connect(&controller(), &ConnectionController::statusText, [&](const QString& text) {
        if (text.endsWith(QStringLiteral("Connecting....")))
            starts.emplace_back(text, std::chrono::steady_clock::now());
    });
    frame_->serverCommands().connectAllAction()->trigger();
    // The action is disabled while a run is under way, and its return to enabled is used below as
    // the sign that the run has ended.
    EXPECT_FALSE(frame_->serverCommands().connectAllAction()->isEnabled());
    ASSERT_TRUE(waitLoggedIn("Alpha") && waitLoggedIn("Bravo") && waitLoggedIn("Charlie"));
    ASSERT_TRUE(waitUntil([&] { return frame_->serverCommands().connectAllAction()->isEnabled(); }));
    // Three entries must give exactly three announcements; an entry tried twice would make a
    // fourth. The check also guards the indexing that follows.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].first, QStringLiteral("[Alpha] Connecting...."));
    EXPECT_EQ(starts[1].first, QStringLiteral("[Bravo] Connecting...."));
    EXPECT_EQ(starts[2].first, QStringLiteral("[Charlie] Connecting...."));
    // The pause between entries is the worker's (ConnectAllPacing tests it);
    // here the window may be slow to take each turn on a busy machine.
    EXPECT_GE(starts[2].second - starts[0].second, 500ms);
}

TEST_F(WindowConnectionTest, AnEntryThatStaysConnectedComesBackAfterItsRecorderRestarts) {
    auto sim = std::make_unique<SimulatorProcess>();
    ASSERT_TRUE(sim->start({"--model", "1"}));
    // The simulator chose this port itself, and the number is lost with the object. The saved
    // entry points at it, so the restarted recorder has to listen on the same one.
    const int port = sim->port();
    open(serverSection("Yard", port, "00000000", true));
    std::vector<int> delays;
    QObject::connect(&controller(), &ConnectionController::reconnectScheduled,
                     [&](int, int delay) { delays.push_back(delay); });
    const int id = idOf("Yard");
    controller().connectEntry(id);
    ASSERT_TRUE(waitLoggedIn("Yard"));
    // The recorder is taken away only once the entry is marked to be kept connected, as the
    // retries under test belong to such entries.
    ASSERT_TRUE(waitUntil([&] { return controller().entry(id)->keepConnected; }));

    sim.reset();  // the recorder goes away
    // A delay is recorded when a retry is scheduled, not when it runs. The third is therefore due
    // after the first two have passed, about 1000 + 2000 ms after the loss, well within the 20
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return delays.size() >= 3; }, 20s));
    EXPECT_EQ(delays[0], 1000);
    EXPECT_EQ(delays[1], 2000);
    EXPECT_EQ(delays[2], 4000) << "it waits longer each time";

    sim = std::make_unique<SimulatorProcess>();
    ASSERT_TRUE(sim->start({"--model", "1", "--port", std::to_string(port)}));
    ASSERT_TRUE(waitLoggedIn("Yard")) << "back when the recorder is back";

    // Disconnect ends the retries.
    sim.reset();
    const size_t before = delays.size();
    // The count taken before this wait separates the retries of the second loss from those of the
    // first. Once it grows, the entry is waiting between attempts, which is the state the
    // disconnect must end.
    ASSERT_TRUE(waitUntil([&] { return delays.size() > before; }, 10s));
    pane_->selectEntry(id);
    ASSERT_TRUE(frame_->serverCommands().disconnectAction()->isEnabled()) << "also while it waits";
    frame_->serverCommands().disconnectAction()->trigger();
    EXPECT_FALSE(controller().isReconnectPending(id));
    const size_t after = delays.size();
    // Longer than a delay of 1000 or 2000 ms, so a retry left alive at either would have run,
    // failed for want of a recorder and added another delay to the list.
    veyra_qt_test::spin(2500ms);
    EXPECT_EQ(delays.size(), after);
    EXPECT_FALSE(controller().entry(id)->hasCommandConnection());
}

TEST_F(WindowConnectionTest, DisconnectWhileLoggingInLeavesNoConnectionBehind) {
    SimulatorProcess sim;
    // The recorder accepts and then says nothing.
    ASSERT_TRUE(sim.start({}, "[FAULTS]\ncommand.silenceAfter = 0\ncommand.silenceSeconds = 30\n"));
    open(serverSection("Mute", sim.port()));
    const int id = idOf("Mute");
    controller().connectEntry(id);
    // The silent recorder holds the login open for up to 30 seconds, so the disconnect surely
    // falls in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return controller().entry(id)->isConnecting(); }));
    pane_->selectEntry(id);
    frame_->serverCommands().disconnectAction()->trigger();
    // Checked with no wait in between: the connection and the connecting state must both be gone
    // when the trigger returns. The short spin afterwards leaves room for a late error box from
    // the abandoned login.
    EXPECT_FALSE(controller().entry(id)->hasCommandConnection());
    EXPECT_FALSE(controller().entry(id)->isConnecting());
    veyra_qt_test::spin(200ms);
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowConnectionTest, CameraGroupDroppedOnA4x4ViewShowsEachCameraInItsOwnPane) {
    SimulatorProcess sim;
    // Small pictures keep sixteen streams light on a busy machine.
    std::string scenario = "[GENERAL]\nclipSeconds = 1\n";
    // The section numbers count from 1, so this covers channels 1 to 16, one for each pane of the
    // 4x4 view.
    for (int c = 1; c <= 16; ++c) scenario += "[CHANNEL+" + std::to_string(c) + "]\nresolution = 2\n";
    ASSERT_TRUE(sim.start({"--model", "3"}, scenario));
    open(serverSection("Wall", sim.port()));
    const int id = idOf("Wall");
    controller().connectEntry(id);
    ASSERT_TRUE(waitLoggedIn("Wall"));
    live().paneMgr().setLayout(4, 0);
    // The -1 stands for the whole camera group instead of one camera, and the 0 is the pane where
    // filling starts.
    ASSERT_TRUE(frame_->serverCommands().dropOnPane(live(), 0, id, -1));
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < 16; ++i)
            if (!live().pane(i)->hasPicture()) return false;
        return true;
    }, 120s)) << sim.output();
    for (int i = 0; i < 16; ++i) {
        CPane* p = live().pane(i);
        ASSERT_TRUE(p->binding().has_value());
        // Three numberings meet here. For pane 8 the binding holds camera 9, the frame carries
        // channel 8 and the name is CAM09, padded to two digits.
        EXPECT_EQ(p->binding()->camera, i + 1);
        EXPECT_EQ(p->frameInfo().channel, i) << "pane " << i << " shows its own camera";
        EXPECT_EQ(p->cameraName(), QStringLiteral("CAM%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    // Sixteen separate requests would show the same pictures, so the panes alone can't prove this;
    // the journal must hold a single live start, for channel 0.
    EXPECT_EQ(liveStarts(sim), std::vector<int>{0}) << "all channels in one request";
}

// The files of the data folder with an extension.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& extension) {
    // The extension is compared with its dot and in exact case, and subfolders are not entered.
    // Directory order is unspecified, so the callers check that there is one file before they use
    // the first.
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == extension) found.push_back(e.path().string());
    return found;
}

TEST_F(WindowConnectionTest, ALivePaneTakesASnapshotAndRecordsOnlyWhenSelectedAndShowingAPicture) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "3"}, "[CHANNEL+1]\nresolution = 2\n"));
    open(serverSection("Gate", sim.port()));
    const int id = idOf("Gate");
    live().paneMgr().setLayout(1, 0);

    // The test goes through three states in turn: no pane selected, a pane selected without a
    // picture, and a pane with live video. In the first two, the snapshot and the recording are
    // each refused with a box, which is why each text is counted twice.
    ASSERT_EQ(live().selectedPaneIndex(), -1);
    live().snapshot();
    live().toggleRecording();
    EXPECT_EQ(prompt_.count(QStringLiteral("No selected pane")), 2)
        << prompt_.texts.join(QLatin1Char('|')).toStdString();

    live().selectPane(0);
    live().snapshot();
    live().toggleRecording();
    EXPECT_EQ(prompt_.count(QStringLiteral("Not connected")), 2)
        << prompt_.texts.join(QLatin1Char('|')).toStdString();
    // Refused calls must not leave even an empty file behind. It also means that files found later
    // come from the successful calls.
    EXPECT_TRUE(filesEndingIn(folders_.data(), ".bmp").empty());
    EXPECT_TRUE(filesEndingIn(folders_.data(), ".avi").empty());

    controller().connectEntry(id);
    ASSERT_TRUE(waitLoggedIn("Gate"));
    ASSERT_TRUE(frame_->serverCommands().dropOnPane(live(), 0, id, 0));
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 60s)) << sim.output();
    live().selectPane(0);

    // Drops the four refusals collected above, so the checks for an empty list below speak for the
    // snapshot and the recording alone.
    prompt_.texts.clear();
    live().snapshot();
    const std::vector<std::string> bmps = filesEndingIn(folders_.data(), ".bmp");
    ASSERT_EQ(bmps.size(), 1u) << prompt_.texts.join(QLatin1Char('|')).toStdString();
    // Said in the status bar and a notice over the wall, with no box to close.
    const QString captured = QStringLiteral("Captured '%1'").arg(QString::fromStdString(bmps[0]));
    EXPECT_EQ(frame_->statusText(), captured);
    EXPECT_EQ(frame_->notice()->text(), captured);
    EXPECT_TRUE(frame_->notice()->isVisible());
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(veyra_test::readFile(bmps[0]).substr(0, 2), "BM");
    EXPECT_NE(bmps[0].find("Gate"), std::string::npos) << "named for its server: " << bmps[0];

    live().toggleRecording();
    // The file is there as soon as recording starts. Its name is kept, because the stop message
    // must give the same one.
    const std::vector<std::string> started = filesEndingIn(folders_.data(), ".avi");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(frame_->statusText(), QStringLiteral("AVI Start '%1'").arg(QString::fromStdString(started[0])));
    EXPECT_TRUE(live().pane(0)->isRecordingMarked());
    // Lets two seconds of video go into the recording. The condition is the clock itself, so the 5
    // second limit is just an upper bound.
    const auto until = std::chrono::steady_clock::now() + 2s;
    waitUntil([&] { return std::chrono::steady_clock::now() > until; }, 5s);
    live().toggleRecording();
    EXPECT_EQ(frame_->statusText(), QStringLiteral("AVI Stop '%1'").arg(QString::fromStdString(started[0])));
    EXPECT_FALSE(live().pane(0)->isRecordingMarked());
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
    const std::vector<std::string> avis = filesEndingIn(folders_.data(), ".avi");
    // Still one file: the second toggle ended the recording and did not begin another.
    ASSERT_EQ(avis.size(), 1u);
    const std::string avi = veyra_test::readFile(avis[0]);
    // The header needs its first 12 bytes: RIFF at 0, a four-byte size at 4, which is not checked,
    // and the form type "AVI " at 8.
    ASSERT_GT(avi.size(), 12u);
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    EXPECT_EQ(avi.substr(8, 4), "AVI ");
}

TEST_F(WindowConnectionTest, PutBackMarksDisabledAndHiddenCamerasAndNeverRequestsAHiddenOne) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1"}, "[CHANNEL+2]\nenable = 0\n[CHANNEL+3]\nhiddenFrom = Admin\n"));
    // The wall file counts cameras from 0 while the scenario counts channels from 1. So pane1
    // holds the disabled channel 2, and pane2 the hidden channel 3. Both files are written before
    // open() so that the window finds them.
    veyra_test::writeFile(folders_.dataFile("wall.txt"),
                          "[wall]\nlayout = 2\npaneCount = 4\npane0 = Cams 0\npane1 = Cams 1\n"
                          "pane2 = Cams 2\npane3 = Cams 3\n");
    veyra_test::writeFile(folders_.dataFile("options.ini"),
                          "[Pane]\nDefaultPaneLayoutFile-0 = " + folders_.dataFile("wall.txt") + "\n");
    open(serverSection("Cams", sim.port()));
    controller().connectEntry(idOf("Cams"));
    ASSERT_TRUE(waitLoggedIn("Cams"));
    // The layout is put back after the login, so the test waits for the last pane to be bound
    // before it looks at the others.
    ASSERT_TRUE(waitUntil([&] { return live().pane(3)->binding().has_value(); }));
    EXPECT_EQ(live().paneMgr().layout(), 2);
    EXPECT_FALSE(live().pane(0)->cameraDisabled());
    EXPECT_TRUE(live().pane(1)->cameraDisabled());
    EXPECT_TRUE(live().pane(2)->cameraHidden());
    ASSERT_TRUE(waitUntil([&] { return liveStarts(sim).size() >= 3; }));
    // The three expected requests may already be there while a wrong fourth is on its way, so the
    // window runs on before the list is compared.
    veyra_qt_test::spin(300ms);
    // Live requests count from 1, so panes 0, 1 and 3 appear as 1, 2 and 4. The disabled camera is
    // still requested; only the hidden one is left out.
    EXPECT_EQ(liveStarts(sim), (std::vector<int>{1, 2, 4})) << "channel 3 is hidden from Admin";
    // A picture in pane 0 shows that video is flowing, which gives the empty pane 2 its meaning.
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 20s));
    EXPECT_FALSE(live().pane(2)->hasPicture());
}

}  // namespace
}  // namespace e2e
