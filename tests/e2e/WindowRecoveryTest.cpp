// The window keeps recorders connected through their faults and says so:
// a live connection cut or silent comes back alone into the same panes, a
// recorder down at start is connected once it comes up, a recorder's restart
// sends nothing to another, and the panes, the tree and the event list say
// what is going on meanwhile.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <chrono>

#include "WindowFixture.h"
#include "events/EventListPane.h"
#include "events/EventTableModel.h"
#include "shell/ConnectionSupervisor.h"

namespace e2e {
namespace {

// Journal entries of one connection from the client, of one type.
std::vector<JournalEntry> received(const SimulatorProcess& sim, const std::string& conn, int type) {
    std::vector<JournalEntry> out;
    for (const JournalEntry& e : sim.journal(conn, "in"))
        if (e.type == type) out.push_back(e);
    return out;
}

// The login id a login request (type 3) carries (bytes 42 to 45).
uint32_t loginIdOf(const JournalEntry& login) {
    if (login.head.size() < 46) return 0;
    return uint32_t(login.head[42]) << 24 | uint32_t(login.head[43]) << 16 |
           uint32_t(login.head[44]) << 8 | login.head[45];
}

// Small pictures keep the streams light on a busy machine.
std::string smallChannels(int count) {
    std::string s = "[GENERAL]\nclipSeconds = 1\n";
    for (int c = 1; c <= count; ++c) s += "[CHANNEL+" + std::to_string(c) + "]\nresolution = 2\n";
    return s;
}

class WindowRecoveryTest : public WindowFixture {
  protected:
    // options.ini loading `panes` ("pane0 = Cams 0" lines) into the live
    // view, 2 x 2, at start and on Connect.
    void writeLayout(const std::string& panes) {
        veyra_test::writeFile(folders_.dataFile("wall.txt"), "[wall]\nlayout = 2\npaneCount = 4\n" + panes);
        veyra_test::writeFile(folders_.dataFile("options.ini"),
                              "[Pane]\nDefaultPaneLayoutFile-0 = " + folders_.dataFile("wall.txt") + "\n");
    }
    void watchConnections() {
        ConnectionSupervisor& s = controller().supervisor();
        QObject::connect(&s, &ConnectionSupervisor::connectionLost, [this](int id) { lost_.push_back(id); });
        QObject::connect(&s, &ConnectionSupervisor::connectionRestored,
                         [this](int id) { restored_.push_back(id); });
    }
    // One recorder `name` with `scenario`, its cameras in the wall's panes
    // as `panes` says, the window open on it and watching its connections.
    void openOn(SimulatorProcess& sim, const std::string& name, const std::string& scenario,
                const std::string& panes) {
        ASSERT_TRUE(sim.start({"--model", "1", "--name", name}, scenario));
        writeLayout(panes);
        open(serverSection(name, sim.port()));
        watchConnections();
    }
    QString treeText(int id, int role) {
        QTreeWidgetItem* root = pane_->rootOf(id);
        return root ? root->data(0, role).toString() : QString();
    }
    // Waits until the pane shows a picture newer than `before`.
    bool newPicture(int paneIndex, const media::FrameInfo& before, std::chrono::milliseconds limit = 20s) {
        return waitUntil([&] { return live().pane(paneIndex)->hasPicture() && live().pane(paneIndex)->frameInfo() != before; }, limit);
    }

    std::vector<int> lost_, restored_;
};

TEST_F(WindowRecoveryTest, ALiveCutBringsThePicturesBackIntoTheSamePanesWithoutANewLogin) {
    SimulatorProcess sim;
    ASSERT_NO_FATAL_FAILURE(openOn(sim, "Cams", smallChannels(2) + "[FAULTS]\nlive.cutAfter = 150\n",
                                   "pane0 = Cams 0\npane1 = Cams 1\n"));
    auto* events = static_cast<events::EventListPane*>(frame_->dockContent(DockIds::kEvent));
    ASSERT_NE(events, nullptr);
    events->start();
    const int id = idOf("Cams");

    // What the pane and the tree say the moment the loss is known.
    QStringList paneWhileDown;
    QString nameWhileDown, treeWhileDown;
    media::FrameInfo pictureAtLoss;
    QObject::connect(&controller().supervisor(), &ConnectionSupervisor::connectionLost, [&](int) {
        if (!paneWhileDown.isEmpty()) return;
        CPane* p = live().pane(0);
        for (const std::string& l : p->connectionNotice().lines()) paneWhileDown << QString::fromStdString(l);
        nameWhileDown = p->accessibleName();
        treeWhileDown = treeText(id, Qt::AccessibleTextRole);
        pictureAtLoss = p->frameInfo();
    });

    controller().connectEntry(id);
    ASSERT_TRUE(waitLoggedIn("Cams"));
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture() && live().pane(1)->hasPicture(); }, 60s))
        << sim.output();
    ASSERT_TRUE(waitUntil([&] { return !lost_.empty(); }, 30s)) << "the live connection is cut";
    ASSERT_EQ(paneWhileDown.size(), 2);
    EXPECT_TRUE(paneWhileDown[0].startsWith(QStringLiteral("Connection lost "))) << paneWhileDown[0].toStdString();
    EXPECT_TRUE(paneWhileDown[1].startsWith(QStringLiteral("Reconnecting in "))) << paneWhileDown[1].toStdString();
    EXPECT_TRUE(nameWhileDown.startsWith(QStringLiteral("Pane 1 CAM01, Connection lost ")))
        << nameWhileDown.toStdString();
    EXPECT_TRUE(treeWhileDown.startsWith(QStringLiteral("Cams, waiting to retry"))) << treeWhileDown.toStdString();

    ASSERT_TRUE(waitUntil([&] { return !restored_.empty(); }, 20s));
    ASSERT_TRUE(newPicture(0, pictureAtLoss)) << "pictures again";
    EXPECT_EQ(live().pane(0)->binding(), (PaneBinding{id, 1})) << "in the pane it had";
    EXPECT_EQ(live().pane(1)->binding(), (PaneBinding{id, 2}));
    EXPECT_TRUE(waitUntil([&] { return !live().pane(0)->connectionNotice().active(); }, 15s));

    // The live connection alone came back, with the command connection's login id.
    EXPECT_EQ(received(sim, "command", 3).size(), 1u) << "no second command login";
    const std::vector<JournalEntry> liveLogins = received(sim, "live", 3);
    ASSERT_GE(liveLogins.size(), 2u);
    for (const JournalEntry& l : liveLogins) EXPECT_EQ(loginIdOf(l), loginIdOf(liveLogins[0]));
    const std::vector<int> starts = liveStarts(sim);
    EXPECT_GE(std::count(starts.begin(), starts.end(), 1), 2) << "its stream asked for again";

    // The client's own rows in the event list.
    ASSERT_TRUE(waitUntil([&] {
        events->drainNow();
        int lostRows = 0, restoredRows = 0;
        const auto& m = events->model();
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString source = m.data(m.index(r, 0), Qt::DisplayRole).toString();
            const QString text = m.data(m.index(r, 2), Qt::DisplayRole).toString();
            lostRows += source == QStringLiteral("Cams") && text == QStringLiteral("Connection lost");
            restoredRows += source == QStringLiteral("Cams") && text == QStringLiteral("Connection restored");
        }
        return lostRows >= 1 && restoredRows >= 1;
    }));
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowRecoveryTest, ALiveConnectionWithoutAFrameFor10SecondsIsOpenedAgain) {
    SimulatorProcess sim;
    ASSERT_NO_FATAL_FAILURE(openOn(
        sim, "Quiet", smallChannels(1) + "[FAULTS]\nlive.silenceAfter = 40\nlive.silenceSeconds = 120\n",
        "pane0 = Quiet 0\n"));
    const int id = idOf("Quiet");
    controller().connectEntry(id);
    ASSERT_TRUE(waitLoggedIn("Quiet"));
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 60s)) << sim.output();
    const auto silentFrom = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return !lost_.empty(); }, 30s));
    EXPECT_GE(std::chrono::steady_clock::now() - silentFrom, 8s) << "ten seconds without a frame";
    EXPECT_TRUE(treeText(id, Qt::ToolTipRole).contains(QStringLiteral("no picture for 10 s")))
        << treeText(id, Qt::ToolTipRole).toStdString();
    const media::FrameInfo before = live().pane(0)->frameInfo();
    ASSERT_TRUE(waitUntil([&] { return !restored_.empty(); }, 20s));
    EXPECT_TRUE(newPicture(0, before));
    EXPECT_EQ(received(sim, "command", 3).size(), 1u);
    EXPECT_GE(received(sim, "live", 3).size(), 2u);
}

TEST_F(WindowRecoveryTest, ARecorderDownAtStartIsConnectedOnceItComesUpAndSaidOnce) {
    int port = 0;
    {
        SimulatorProcess probe;  // a free base port, free again at the end of the block
        ASSERT_TRUE(probe.start({"--model", "1"}));
        port = probe.port();
    }
    writeLayout("pane0 = Yard 0\n");
    open(serverSection("Yard", port, "00000000", true));
    const int id = idOf("Yard");
    std::vector<int> delays;
    QObject::connect(&controller(), &ConnectionController::reconnectScheduled,
                     [&](int, int delay) { delays.push_back(delay); });
    controller().connectAll(true);  // the start-up's automatic connection
    ASSERT_TRUE(waitUntil([&] { return delays.size() >= 3; }, 20s));
    EXPECT_EQ(delays[0], 1000);
    EXPECT_EQ(delays[1], 2000);
    const QString failure =
        QStringLiteral("Failed to connect [Yard]\n127.0.0.1:%1: Connection refused").arg(port);
    EXPECT_EQ(prompt_.count(failure), 1) << prompt_.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompt_.texts.size(), 1);

    // The pane of its camera and the tree say so.
    ASSERT_TRUE(waitUntil([&] { return controller().isReconnectPending(id); }));
    EXPECT_EQ(live().pane(0)->connectionNotice().lines().at(0), "Not connected");
    ASSERT_TRUE(waitUntil([&] { return treeText(id, Qt::AccessibleTextRole).startsWith(QStringLiteral("Yard, waiting to retry, Reconnecting in ")); }))
        << treeText(id, Qt::AccessibleTextRole).toStdString();
    EXPECT_TRUE(treeText(id, Qt::ToolTipRole).contains(QStringLiteral("Last error: Connection refused")))
        << treeText(id, Qt::ToolTipRole).toStdString();

    // "Reconnect now" does not wait for the back-off.
    const size_t before = delays.size();
    controller().reconnectNow(id);
    ASSERT_TRUE(waitUntil([&] { return delays.size() > before; }, 2s));
    EXPECT_EQ(delays.back(), std::min(30000, 2 * delays[before - 1])) << "the next step of the back-off";

    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Yard", "--port", std::to_string(port)}, smallChannels(1)));
    ASSERT_TRUE(waitLoggedIn("Yard")) << "back when the recorder is";
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 60s)) << sim.output();
    EXPECT_FALSE(live().pane(0)->connectionNotice().active());
    EXPECT_TRUE(treeText(id, Qt::AccessibleTextRole).startsWith(QStringLiteral("Yard, connected")));
    EXPECT_EQ(prompt_.texts.size(), 1) << "said once";
}

TEST_F(WindowRecoveryTest, ARecorderThatRestartsSendsNothingToAnother) {
    auto alpha = std::make_unique<SimulatorProcess>();
    SimulatorProcess bravo;
    ASSERT_TRUE(alpha->start({"--model", "1", "--name", "Alpha"}, smallChannels(1)));
    ASSERT_TRUE(bravo.start({"--model", "1", "--name", "Bravo"}, smallChannels(1)));
    const int alphaPort = alpha->port();
    writeLayout("pane0 = Alpha 0\npane1 = Bravo 0\n");
    open(serverSection("Alpha", alphaPort, "00000000", true) +
         serverSection("Bravo", bravo.port(), "00000000", true));
    watchConnections();
    const int a = idOf("Alpha"), b = idOf("Bravo");
    controller().connectEntry(a);
    ASSERT_TRUE(waitLoggedIn("Alpha"));
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 60s));
    // A second Connect loads the layout again: what is in place stays.
    controller().connectEntry(b);
    ASSERT_TRUE(waitLoggedIn("Bravo"));
    ASSERT_TRUE(waitUntil([&] { return live().pane(1)->hasPicture(); }, 60s));
    veyra_qt_test::spin(300ms);
    EXPECT_TRUE(received(*alpha, "command", 23).empty()) << "Alpha's stream was not stopped";
    EXPECT_EQ(liveStarts(*alpha), std::vector<int>{1});

    const size_t bravoStarts = liveStarts(bravo).size();
    const size_t bravoStops = received(bravo, "command", 23).size();
    const size_t bravoRequests = bravo.journal("command", "in").size();
    alpha.reset();  // the recorder goes away ...
    ASSERT_TRUE(waitUntil([&] { return !lost_.empty(); }, 20s));
    EXPECT_EQ(lost_, std::vector<int>{a});
    EXPECT_TRUE(live().pane(0)->connectionNotice().active());
    EXPECT_FALSE(live().pane(1)->connectionNotice().active());
    alpha = std::make_unique<SimulatorProcess>();  // ... and comes back
    ASSERT_TRUE(alpha->start({"--model", "1", "--name", "Alpha", "--port", std::to_string(alphaPort)},
                             smallChannels(1)));
    ASSERT_TRUE(waitUntil([&] { return !restored_.empty(); }, 30s));
    const media::FrameInfo bravoPicture = live().pane(1)->frameInfo();
    ASSERT_TRUE(waitUntil([&] { return live().pane(0)->hasPicture(); }, 60s));
    EXPECT_EQ(live().pane(0)->binding(), (PaneBinding{a, 1}));

    // Bravo saw nothing of it: no stop, no start, no login; its picture went on.
    EXPECT_EQ(liveStarts(bravo).size(), bravoStarts);
    EXPECT_EQ(received(bravo, "command", 23).size(), bravoStops);
    EXPECT_EQ(received(bravo, "command", 3).size(), 1u);
    size_t extra = 0;
    const std::vector<JournalEntry> all = bravo.journal("command", "in");
    for (size_t i = bravoRequests; i < all.size(); ++i) extra += all[i].type != 9;  // its own keep-alive
    EXPECT_EQ(extra, 0u) << "requests to Bravo during Alpha's restart";
    EXPECT_TRUE(newPicture(1, bravoPicture, 5s));
    EXPECT_EQ(restored_, std::vector<int>{a});
}

}  // namespace
}  // namespace e2e
