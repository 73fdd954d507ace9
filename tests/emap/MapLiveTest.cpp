// E-maps against the recorder simulator: a camera on a map turns on line when
// its recorder connects, a scripted alarm lights its icon, an alarm output
// switches by a double-click, a double-click shows the camera's live picture
// in the map, and a closed video window stops the stream only when nothing
// else shows the camera.
#include <gtest/gtest.h>

#include <QTest>

#include "MapWindowTestSupport.h"
#include "SimulatorProcess.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "emap/CMapPane.h"
#include "emap/CMapView.h"
#include "emap/MapItemLook.h"
#include "shell/ServerCommands.h"
#include "ui/Style.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// Requests of a type (21 live start, 23 live stop) for a 1-based channel.
int requests(const e2e::SimulatorProcess& sim, int type, int channel) {
    return e2e::commandRequests(sim, type, channel);
}

class MapLiveTest : public ::testing::Test, public MapWindowFixture {
  protected:
    void start(const std::string& scenario = {}) {
        ASSERT_TRUE(sim_.start({"--model", "2", "--name", "Lobby"}, scenario));
        open(serverSection("Lobby", sim_.port()));
        id_ = idOf("Lobby");
    }
    void connect() {
        main().controller().connectEntry(id_);
        ASSERT_TRUE(waitUntil(
            [&] {
                model::ServerEntry* e = main().controller().entry(id_);
                return e && e->isLoggedIn() && e->session().cameraCount() > 0 &&
                       e->hasCommandConnection() && !e->isConnecting();
            },
            20s))
            << sim_.output();
    }
    CMapFrame* mapWithPicture() {
        CMapFrame* frame = newFrame(900, 600);
        frame->newMap(QStringLiteral("Hall"), picture("hall.png", 800, 560));
        return frame;
    }
    bool active(CMapFrame* frame, CMapBaseItem* item) {
        const CMapFrame::ItemView* v = frame->itemView(item);
        return v && v->active;
    }
    void doubleClick(CMapFrame* frame, CMapBaseItem* item) {
        QTest::mouseDClick(frame->view().viewport(), Qt::LeftButton, Qt::NoModifier,
                           frame->view().itemRect(*item).center());
    }

    e2e::SimulatorProcess sim_;
    int id_ = -1;
};

// Both items are placed while the recorder is still off line, so they have to change through later
// events. Indexes count from 0 and names from 1: camera 0 is CAM01 and alarm input 2, the one in
// the scenario, is ALARM03.
TEST_F(MapLiveTest, ACameraTurnsOnLineAndAScriptedAlarmLightsItsIcon) {
    start("[EVENT+1]\nat = 3\nkind = alarmIn\nindex = 2\nstate = 1\n");
    CMapFrame* frame = mapWithPicture();
    CMapBaseItem* camera = frame->addServerItem(id_, MapItemType::kCamera, 0, QPoint(110, 110));
    CMapBaseItem* input = frame->addServerItem(id_, MapItemType::kAlarmIn, 2, QPoint(300, 100));
    ASSERT_TRUE(camera && input);
    EXPECT_FALSE(active(frame, camera));
    EXPECT_FALSE(active(frame, input));

    connect();
    ASSERT_TRUE(waitUntil([&] { return active(frame, camera); }, 10s))
        << "on line with its recorder";
    EXPECT_EQ(frame->itemView(camera)->name, QStringLiteral("CAM01"));
    EXPECT_EQ(frame->itemView(camera)->server, QStringLiteral("Lobby"));
    // Drawn with the on-line image of its direction.
    const QImage shot =
        frame->view().viewport()->grab().toImage().copy(frame->view().itemRect(*camera));
    const QColor paper(230, 226, 210);
    // Image 1 is direction 0 on line and image 0 the same direction off line. The icon must nearly
    // match the first and clearly differ from the second; without the second check, two similar
    // images would let a wrong one pass.
    EXPECT_LT(
        differentPixels(shot, iconOver(MapItemLook::iconName(MapItemType::kCamera, 1), paper)), 8);
    EXPECT_GT(
        differentPixels(shot, iconOver(MapItemLook::iconName(MapItemType::kCamera, 0), paper)), 40);

    ASSERT_TRUE(waitUntil([&] { return active(frame, input); }, 15s)) << "the scripted alarm";
    EXPECT_EQ(frame->itemView(input)->name, QStringLiteral("ALARM03"));
}

TEST_F(MapLiveTest, ADoubleClickShowsTheLivePictureAndSwitchesAnAlarmOutput) {
    start();
    CMapFrame* frame = mapWithPicture();
    connect();
    CMapBaseItem* camera = frame->addServerItem(id_, MapItemType::kCamera, 1, QPoint(100, 100));
    CMapBaseItem* output = frame->addServerItem(id_, MapItemType::kAlarmOut, 1, QPoint(400, 100));
    ASSERT_TRUE(waitUntil([&] { return active(frame, camera); }));

    doubleClick(frame, camera);
    CMapPane* window = frame->videoWindow(id_, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->caption(), QStringLiteral("Lobby - CAM02"));
    EXPECT_EQ(window->size(),
              QSize(CMapPane::kWidth, CMapPane::kBarHeight + CMapPane::kNtscHeight));
    // bottomLeft is still inside the rectangle: an icon 32 high at row 100 ends at row 131. Adding
    // 1 puts the window on the first row beneath it.
    EXPECT_EQ(window->pos(), frame->view().itemRect(*camera).bottomLeft() + QPoint(0, 1))
        << "below the icon";
    ASSERT_TRUE(waitUntil([&] { return window->pane().hasPicture(); }, 30s)) << sim_.output();
    EXPECT_EQ(window->pane().frameInfo().channel, 1);
    // Exactly one start is expected for channel 2, which is camera 1 here. The channel in the
    // frame info, by contrast, counts from 0.
    EXPECT_EQ(requests(sim_, 21, 2), 1);
    EXPECT_TRUE(main().viewTable().mapShowsCamera(id_, 1));

    // Again: the window closes and, as nothing else shows the camera, its
    // stream stops.
    doubleClick(frame, camera);
    EXPECT_EQ(frame->videoWindow(id_, 1), nullptr);
    // The window is gone at once, but the stop request still has to reach the simulator, so it is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return requests(sim_, 23, 2) == 1; }));

    ASSERT_FALSE(active(frame, output));
    doubleClick(frame, output);
    // The icon changes only after the recorder has answered. Without waiting for it to turn on,
    // the last check would already be met by the state the output had at the start.
    ASSERT_TRUE(waitUntil([&] { return active(frame, output); })) << "the recorder switched it on";
    doubleClick(frame, output);
    ASSERT_TRUE(waitUntil([&] { return !active(frame, output); })) << "and off again";
}

TEST_F(MapLiveTest, AClosedVideoWindowStopsTheStreamOnlyWhenNothingElseShowsTheCamera) {
    start();
    CMapFrame* a = mapWithPicture();
    CMapFrame* b = mapWithPicture();
    connect();
    // Camera 3 in a live pane and in both frames' video windows.
    CVeyraPane& live = *main().viewTable().view(0);
    // Camera index 2 is channel 3 in the requests counted below. The live pane keeps using the
    // stream after both map windows are closed.
    ASSERT_TRUE(main().serverCommands().dropOnPane(live, 0, id_, 2));
    CMapPane* inA = a->openVideo(id_, 2);
    CMapPane* inB = b->openVideo(id_, 2);
    ASSERT_TRUE(inA && inB);
    ASSERT_TRUE(
        waitUntil([&] { return inB->pane().hasPicture() && live.pane(0)->hasPicture(); }, 30s));

    a->closeVideo(inA);
    b->closeVideo(inB);
    // A request that must not come cannot be waited for, so the event loop runs for a while to
    // give a wrong one time to arrive.
    veyra_qt_test::spin(500ms);
    EXPECT_EQ(requests(sim_, 23, 3), 0) << "the live pane still shows it";
    EXPECT_TRUE(live.pane(0)->hasPicture());

    // Camera 4 in two frames: the first close keeps the stream, the last stops it.
    inA = a->openVideo(id_, 3);
    inB = b->openVideo(id_, 3);
    a->closeVideo(inA);
    veyra_qt_test::spin(300ms);
    EXPECT_EQ(requests(sim_, 23, 4), 0) << "the other frame still shows it";
    b->closeVideo(inB);
    // Camera 4 is in no live pane, so only the two frames use it and the second close has to send
    // the single stop request.
    ASSERT_TRUE(waitUntil([&] { return requests(sim_, 23, 4) == 1; }));

    // Disconnecting closes the windows of that recorder.
    CMapPane* last = a->openVideo(id_, 4);
    ASSERT_NE(last, nullptr);
    main().controller().disconnectEntry(id_);
    // This is checked without waiting: the windows must be gone by the time disconnectEntry
    // returns.
    EXPECT_TRUE(a->videoWindows().empty());
    EXPECT_FALSE(main().viewTable().mapShowsCamera(id_, 4));
    EXPECT_EQ(a->openVideo(id_, 4), nullptr) << "not for a server that is not logged in";
}

}  // namespace

TEST_F(MapLiveTest, AVideoWindowsCapturesAreNoticedOnTheStatusBarNotInABox) {
    start();
    CMapFrame* frame = mapWithPicture();
    connect();
    CMapBaseItem* camera = frame->addServerItem(id_, MapItemType::kCamera, 0, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return active(frame, camera); }));
    doubleClick(frame, camera);
    CMapPane* window = frame->videoWindow(id_, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->pane().hasPicture(); }, 30s)) << sim_.output();

    window->snapshot();
    EXPECT_TRUE(main().statusText().startsWith(QStringLiteral("Captured '"))) << main().statusText().toStdString();
    window->toggleRecording();
    EXPECT_TRUE(main().statusText().startsWith(QStringLiteral("AVI Start '")))
        << main().statusText().toStdString();
    window->toggleRecording();
    EXPECT_TRUE(main().statusText().startsWith(QStringLiteral("AVI Stop '")))
        << main().statusText().toStdString();
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('|')).toStdString();
}
