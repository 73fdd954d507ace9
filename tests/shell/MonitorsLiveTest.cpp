// A monitor frame against the recorder simulator: closing the frame empties
// its live view's panes, so a camera that a map still shows keeps streaming
// while the others stop.
#include <gtest/gtest.h>

#include "MapWindowTestSupport.h"
#include "SimulatorProcess.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "emap/CMapPane.h"
#include "shell/CMultiMonitorDlg.h"
#include "shell/MonitorsPart.h"
#include "shell/ServerCommands.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// Requests of a type (21 live start, 23 live stop) for a 1-based channel.
int requests(const e2e::SimulatorProcess& sim, int type, int channel) {
    int n = 0;
    for (const e2e::JournalEntry& e : sim.journal("command", "in"))
        if (e.type == type && e.head.size() >= 3 && e.head[2] == channel) ++n;
    return n;
}

class MonitorsLiveTest : public ::testing::Test, public MapWindowFixture {
  protected:
    e2e::SimulatorProcess sim_;
};

TEST_F(MonitorsLiveTest, ACameraAlsoOnAMapKeepsStreamingWhenItsMonitorFrameCloses) {
    ASSERT_TRUE(sim_.start({"--model", "2", "--name", "Lobby"}, {}));
    open(serverSection("Lobby", sim_.port()));
    const int id = idOf("Lobby");
    main().controller().connectEntry(id);
    ASSERT_TRUE(waitUntil(
        [&] {
            shell::ServerEntry* e = main().controller().entry(id);
            return e && e->isLoggedIn() && e->session().cameraCount() > 0 && !e->isConnecting();
        },
        20s))
        << sim_.output();

    MonitorsPart& monitors = *MonitorsPart::of(main());
    monitors.selectDialog = [](QWidget*, const QStringList&) {
        return 0;
    };  // maps: the main window
    monitors.toggleMonitor(2);
    CMultiMonitorDlg* dlg = monitors.frame(0);
    ASSERT_NE(dlg, nullptr);
    auto* wall = qobject_cast<CVeyraPane*>(dlg->windowAt(0));
    ASSERT_NE(wall, nullptr);
    // Cameras 1 and 2 on the wall; camera 1 also in a map's video window.
    ASSERT_TRUE(main().serverCommands().dropOnPane(*wall, 0, id, 0));
    ASSERT_TRUE(main().serverCommands().dropOnPane(*wall, 1, id, 1));
    CMapFrame* map = newFrame(700, 500);
    map->newMap(QStringLiteral("Hall"), picture("hall.png", 640, 460));
    CMapPane* video = map->openVideo(id, 0);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            return wall->pane(0)->hasPicture() && wall->pane(1)->hasPicture() &&
                   video->pane().hasPicture();
        },
        30s))
        << sim_.output();

    monitors.toggleMonitor(2);
    EXPECT_EQ(monitors.frame(0), nullptr);
    ASSERT_TRUE(waitUntil([&] { return requests(sim_, 23, 2) == 1; }))
        << "camera 2 was shown only there";
    shell::ServerEntry* e = main().controller().entry(id);
    EXPECT_EQ(e->cameras[0].viewIndex, -1);
    EXPECT_EQ(e->cameras[1].viewIndex, -1);

    // Camera 1 goes on: no stop, and the map's window gets new pictures.
    const media::FrameInfo before = video->pane().frameInfo();
    ASSERT_TRUE(waitUntil(
        [&] {
            const media::FrameInfo now = video->pane().frameInfo();
            return now.seconds != before.seconds || now.microseconds != before.microseconds;
        },
        10s));
    EXPECT_EQ(requests(sim_, 23, 1), 0);
}

}  // namespace
