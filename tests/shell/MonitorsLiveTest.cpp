// Monitor frames against the recorder simulator: closing a frame empties its
// live view's panes, so a camera that a map still shows keeps streaming while
// the others stop; a search view opens as a tab of the chosen frame and ends
// its search when the frame closes.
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

// Requests of a type (21 live start, 23 live stop, 49 search stop) for a
// 1-based channel, or of every channel with -1.
int requests(const e2e::SimulatorProcess& sim, int type, int channel) {
    return e2e::commandRequests(sim, type, channel);
}

class MonitorsLiveTest : public ::testing::Test, public MapWindowFixture {
  protected:
    // Starts the simulator, opens the main window on it and connects.
    int connected() {
        EXPECT_TRUE(sim_.start({"--model", "2", "--name", "Lobby"}, {}));
        open(serverSection("Lobby", sim_.port()));
        const int id = idOf("Lobby");
        main().controller().connectEntry(id);
        EXPECT_TRUE(waitUntil(
            [&] {
                model::ServerEntry* e = main().controller().entry(id);
                return e && e->isLoggedIn() && e->session().cameraCount() > 0 && !e->isConnecting();
            },
            20s))
            << sim_.output();
        return id;
    }
    CVeyraPane* searchView(int id) {
        for (CVeyraPane* v : main().viewTable().views())
            if (v->isSearchView() && v->searchEntryId() == id) return v;
        return nullptr;
    }

    e2e::SimulatorProcess sim_;
};

TEST_F(MonitorsLiveTest, ACameraAlsoOnAMapKeepsStreamingWhenItsMonitorFrameCloses) {
    const int id = connected();
    ASSERT_FALSE(HasFailure());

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
    model::ServerEntry* e = main().controller().entry(id);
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

TEST_F(MonitorsLiveTest, ASearchViewOpensAsATabAndEndsItsSearchWithTheFrame) {
    const int id = connected();
    ASSERT_FALSE(HasFailure());
    MonitorsPart& monitors = *MonitorsPart::of(main());
    QStringList offered;
    int answer = -1;
    monitors.selectDialog = [&](QWidget*, const QStringList& entries) {
        offered = entries;
        return answer;
    };
    monitors.toggleMonitor(2);
    CMultiMonitorDlg* dlg = monitors.frame(0);
    ASSERT_NE(dlg, nullptr);

    // Cancelled: no search view.
    main().serverCommands().onSearch(id);
    EXPECT_EQ(offered, (QStringList{"Monitor[1]", "Monitor[2]"}));
    EXPECT_EQ(searchView(id), nullptr);

    answer = 1;
    main().serverCommands().onSearch(id);
    CVeyraPane* view = searchView(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dlg->tabIndexOf(view), 1);
    EXPECT_EQ(dlg->tabWidget()->tabText(1), QStringLiteral("Lobby - Search"));
    EXPECT_EQ(view->monitorIndex(), 0);
    EXPECT_EQ(dlg->viewSlots().size(), 2u);

    // The frame closes: the search ends (its stop request) and the view goes.
    const int stopsBefore = requests(sim_, 49, -1);
    monitors.toggleMonitor(2);
    EXPECT_EQ(searchView(id), nullptr);
    ASSERT_TRUE(waitUntil([&] { return requests(sim_, 49, -1) > stopsBefore; }));
    // And Search opens one again, in the main window now.
    answer = 0;
    main().serverCommands().onSearch(id);
    view = searchView(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->monitorIndex(), -1);
}

}  // namespace
