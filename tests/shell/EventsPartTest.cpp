// The control room's docks inside the main window, against recorder
// simulators: the alarm pane drives the server the tree selects (a touch on a
// map never re-points it) and names it, PTZ reaches a camera through a map
// video window, the event list's Server filter follows the servers that are
// connected, the Properties dock shows an arriving configuration, and the
// camera-name colour reaches the map video windows.
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QTest>

#include "PartsFixture.h"
#include "display/CPane.h"
#include "emap/CMapPane.h"
#include "emap/CMapView.h"
#include "events/AlarmOutputPane.h"
#include "events/EventListPane.h"
#include "events/PtzPane.h"
#include "model/DockIds.h"
#include "shell/CServerListPane.h"
#include "shell/ServerCommands.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::spin;
using veyra_qt_test::waitUntil;

// The numbers of the two commands whose requests are counted at the simulators.
constexpr int kAlarmOutSet = 121;
constexpr int kPtz = 61;

class EventsPartTest : public PartsFixture {
  protected:
    // Raises the dock and lets events run before looking, then takes the content itself if it has
    // the wanted type, or else a descendant of it. The result is null when neither fits.
    template <class T>
    T* dockPane(int id) {
        main().raiseDock(id);
        spin(20ms);
        QWidget* w = main().dockContent(id);
        T* pane = qobject_cast<T*>(w);
        return pane ? pane : (w ? w->findChild<T*>() : nullptr);
    }
    QStringList serverFilter(events::EventListPane* list) {
        QStringList names;
        for (int i = 0; i < list->serverFilter()->count(); ++i) names << list->serverFilter()->itemText(i);
        return names;
    }
};

TEST_F(EventsPartTest, TheAlarmPaneDrivesTheTreesServerWhateverAMapItemTouches) {
    openRecorders({{"Lobby", {}}, {"Gate", {"127.0.0.2"}}});
    connect("Lobby");
    connect("Gate");
    auto* alarms = dockPane<events::AlarmOutputPane>(DockIds::kAlarm);
    ASSERT_NE(alarms, nullptr);
    select("Lobby");
    EXPECT_EQ(alarms->serverLabel()->text(), QStringLiteral("Lobby"));
    EXPECT_EQ(main().dock(DockIds::kAlarm)->windowTitle(), QStringLiteral("Alarm - Lobby"));
    ASSERT_TRUE(alarms->outputButton(0)->isVisible());

    // An alarm output of the other recorder is dropped on a map and touched.
    CMapFrame* frame = newFrame(700, 500);
    frame->newMap(QStringLiteral("Yard"), picture("yard.png", 600, 400));
    // Output 0 of Gate has the same index as the pane's first button, so only the server can tell
    // the two relays apart.
    CMapBaseItem* item = frame->addServerItem(idOf("Gate"), MapItemType::kAlarmOut, 0, QPoint(100, 100));
    ASSERT_NE(item, nullptr);
    // Stands for the touch: it shows the item's properties, which must leave the pane's label and
    // title on Lobby.
    frame->showItemProperties(item);
    spin(50ms);
    EXPECT_EQ(alarms->serverLabel()->text(), QStringLiteral("Lobby")) << "the tree still selects Lobby";
    EXPECT_EQ(main().dock(DockIds::kAlarm)->windowTitle(), QStringLiteral("Alarm - Lobby"));

    // The relay that switches is Lobby's.
    alarms->outputButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return e2e::commandRequests(sim("Lobby"), kAlarmOutSet) == 1; }, 5s));
    // A request wrongly sent to Gate would need time to arrive, so a zero counted at once would
    // prove nothing.
    spin(200ms);
    EXPECT_EQ(e2e::commandRequests(sim("Gate"), kAlarmOutSet), 0);
    EXPECT_TRUE(waitUntil([&] { return alarms->outputButton(0)->isChecked(); }));
}

TEST_F(EventsPartTest, PtzDrivesTheCameraOfTheActiveMapFramesVideoWindow) {
    openRecorders({{"Lobby", {}}});
    connect("Lobby");
    auto* ptz = dockPane<events::PtzPane>(DockIds::kPtz);
    ASSERT_NE(ptz, nullptr);
    CMapFrame* frame = newFrame(800, 600);
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 700, 500));
    ASSERT_NE(frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 2, QPoint(80, 60)), nullptr);
    ASSERT_NE(frame->openVideo(idOf("Lobby"), 2), nullptr);
    // The map frame is active and no live view is, so the camera can only come from the frame's
    // video window.
    ASSERT_EQ(main().viewTable().activeMap, frame->slot());
    ASSERT_EQ(main().activeView(), nullptr);

    // Press and release are sent apart because both matter: together they must produce three
    // requests, the last of them the stop that ends the movement.
    QTest::mousePress(ptz->button(events::PtzControl::Up), Qt::LeftButton);
    QTest::mouseRelease(ptz->button(events::PtzControl::Up), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return e2e::commandRequests(sim("Lobby"), kPtz) >= 3; }, 5s))
        << "stop, up, stop";
    // The count limited to camera index 2 equals the count of all PTZ requests, so none went to
    // another camera.
    EXPECT_EQ(e2e::commandRequests(sim("Lobby"), kPtz, 2), e2e::commandRequests(sim("Lobby"), kPtz))
        << "every request names camera 3 (0-based 2 on the wire)";

    // A live pane clicked afterwards is the target again: an empty one, none.
    main().selectPane(0, 0);
    // The earlier requests stay in the count, so the check below compares with this value and not
    // with zero.
    const int before = e2e::commandRequests(sim("Lobby"), kPtz);
    QTest::mousePress(ptz->button(events::PtzControl::Up), Qt::LeftButton);
    QTest::mouseRelease(ptz->button(events::PtzControl::Up), Qt::LeftButton);
    spin(300ms);
    EXPECT_EQ(e2e::commandRequests(sim("Lobby"), kPtz), before);
}

TEST_F(EventsPartTest, TheServerFilterLosesAServerThatDisconnects) {
    openRecorders({{"Lobby", {}}, {"Gate", {}}});
    auto* list = dockPane<events::EventListPane>(DockIds::kEvent);
    ASSERT_NE(list, nullptr);
    connect("Lobby");
    connect("Gate");
    // Three entries are "All" and the two connected servers.
    ASSERT_TRUE(waitUntil([&] { return serverFilter(list).size() == 3; })) << serverFilter(list).join(',').toStdString();
    // Lobby is made the current choice so that its removal hits the selected entry, which must
    // then fall back to "All".
    list->serverFilter()->setCurrentIndex(serverFilter(list).indexOf(QStringLiteral("Lobby")));

    // The disconnect action works on the server selected in the tree, so the selection comes
    // first.
    select("Lobby");
    main().serverCommands().disconnectAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !serverFilter(list).contains(QStringLiteral("Lobby")); }));
    EXPECT_EQ(serverFilter(list), (QStringList{QStringLiteral("All"), QStringLiteral("Gate")}));
    EXPECT_EQ(list->serverFilter()->currentText(), QStringLiteral("All"));

    // Back again when it connects again, once.
    connect("Lobby");
    ASSERT_TRUE(waitUntil([&] { return serverFilter(list).contains(QStringLiteral("Lobby")); }));
    // Looking for the name alone would miss a second entry left over from the first connection.
    EXPECT_EQ(serverFilter(list).count(QStringLiteral("Lobby")), 1);
}

TEST_F(EventsPartTest, AnArrivingConfigurationShowsItsServerInProperties) {
    // The simulator is given 4.2.1 as its firmware, so the Version read below must have come from
    // the recorder.
    openRecorders({{"Lobby", {"127.0.0.1", {}, {"--firmware", "4.2.1"}}}});
    main().dock(DockIds::kProperties)->show();
    spin(20ms);
    // The dock is already open and still empty, so the values below can only appear through the
    // arriving configuration.
    ASSERT_TRUE(property(QStringLiteral("System"), QStringLiteral("Name")).isEmpty());
    connect("Lobby");
    // Only the name is waited for; the version and web port are read straight afterwards, so they
    // must be filled in by then.
    ASSERT_TRUE(waitUntil([&] { return property(QStringLiteral("System"), QStringLiteral("Name")) == "Lobby"; }));
    EXPECT_EQ(property(QStringLiteral("System"), QStringLiteral("Version")), QStringLiteral("4.2.1"));
    EXPECT_FALSE(property(QStringLiteral("Connection"), QStringLiteral("Web Port")).isEmpty());
}

TEST_F(EventsPartTest, TheCameraNameColourReachesEveryMapVideoWindow) {
    openRecorders({{"Lobby", {}}});
    connect("Lobby");
    CMapFrame* frame = newFrame(800, 600);
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 700, 500));
    frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 0, QPoint(40, 40));
    CMapPane* window = frame->openVideo(idOf("Lobby"), 0);
    ASSERT_NE(window, nullptr);
    // White is the colour before any option is applied, which makes the later red a real change.
    EXPECT_EQ(window->pane().cameraNameColor(), QColor(Qt::white));

    // Red sits in the low byte, so 0x0000FF must become QColor(255, 0, 0); read in the usual
    // RRGGBB order it would come out blue.
    main().options().cameraNameColor = 0x0000FF;  // red in the low byte
    // Windows that are already open get the new colour through this call, after the option itself
    // has been set.
    main().applyOptionsToViews();
    EXPECT_EQ(window->pane().cameraNameColor(), QColor(255, 0, 0));
    EXPECT_EQ(frame->view().highlightColor(), QColor(255, 0, 0)) << "the pressed items' texts";
    // A window opened later takes it too.
    frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 1, QPoint(400, 40));
    // The options are not applied again before this, so the new window has to pick up the colour
    // while it is being opened.
    CMapPane* second = frame->openVideo(idOf("Lobby"), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pane().cameraNameColor(), QColor(255, 0, 0));
}

}  // namespace
