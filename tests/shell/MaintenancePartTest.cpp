// Backup and upgrade inside the main window, against the recorder simulator:
// the Backup command opens the dialog of the selected server and the server's
// disconnection closes it; an upgrade dialog closed while the recorder still
// works takes the recorder out of every view, and its result, arriving with
// no dialog open, is shown in a message box.
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "PartsFixture.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "events/AlarmOutputPane.h"
#include "events/EventListPane.h"
#include "maintenance/CNetworkBackupDlg.h"
#include "maintenance/CUpgradeDlg.h"
#include "model/DockIds.h"
#include "shell/ServerCommands.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::spin;
using veyra_qt_test::waitUntil;

class MaintenancePartTest : public PartsFixture {
  protected:
    // Runs `step` every 20 ms while a modal dialog runs, until it says done.
    // The caller deletes what is left of it before `step`'s captures go.
    QPointer<QTimer> whileModal(std::function<bool()> step) {
        auto* timer = new QTimer(&main());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
            if (step()) timer->deleteLater();
        });
        timer->start(20);
        return timer;
    }
    QAbstractButton* button(QWidget* dialog, const QString& text) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Upgrade of the selected server: a firmware file sent, "Do you want to
    // upgrade?" answered Yes, and the dialog closed while the recorder works.
    // True when it was closed while waiting.
    bool upgradeAndCloseWhileWaiting() {
        veyra_test::writeFile(folders.dataFile("firmware.bin"), std::string(5000, '\x5a'));
        bool closedWhileWaiting = false;
        QPointer<QTimer> driver = whileModal([&] {
            auto* dialog = main().findChild<CUpgradeDlg*>();
            if (!dialog || !dialog->isVisible()) return false;
            if (dialog->flow().phase() == maintenance::UpgradeFlow::Phase::Idle) {
                dialog->setFiles(QString(), QString::fromStdString(folders.dataFile("firmware.bin")));
                if (QAbstractButton* start = button(dialog, QStringLiteral("&Start")); start && start->isEnabled())
                    start->click();
                return false;
            }
            if (dialog->flow().phase() != maintenance::UpgradeFlow::Phase::Waiting) return false;
            button(dialog, QStringLiteral("&Close"))->click();
            closedWhileWaiting = true;
            return true;
        });
        main().serverCommands().upgradeAction()->trigger();  // returns when the dialog ends
        delete driver.data();
        return closedWhileWaiting;
    }
};

TEST_F(MaintenancePartTest, BackupOpensForTheSelectedServerAndItsDisconnectionClosesIt) {
    openRecorders({{"Lobby", {}}});
    select("Lobby");
    main().serverCommands().backupAction()->trigger();
    EXPECT_TRUE(prompt.has(QStringLiteral("Select a connected server.")));

    connect("Lobby");
    QString title;
    bool closedByDisconnect = false;
    QPointer<QTimer> driver = whileModal([&] {
        auto* dialog = main().findChild<CNetworkBackupDlg*>();
        if (!dialog || !dialog->isVisible()) return false;
        title = dialog->windowTitle();
        main().controller().disconnectEntry(idOf("Lobby"));
        closedByDisconnect = true;
        return true;
    });
    main().serverCommands().backupAction()->trigger();  // returns when the dialog ends
    delete driver.data();
    EXPECT_TRUE(closedByDisconnect);
    EXPECT_EQ(title, QStringLiteral("Lobby Backup"));
    spin(50ms);
    EXPECT_EQ(main().findChild<CNetworkBackupDlg*>(), nullptr);
}

TEST_F(MaintenancePartTest, AnUpgradeLeftWaitingTakesTheRecorderOutOfEveryViewAndItsResultIsShown) {
    openRecorders({{"Lobby", {"127.0.0.1", "[UPGRADE]\nresultDelay = 4\n", {"--model", "5"}}}});
    connect("Lobby");
    const int id = idOf("Lobby");
    for (int dock : {DockIds::kEvent, DockIds::kAlarm, DockIds::kProperties}) main().raiseDock(dock);
    select("Lobby");
    spin(50ms);
    auto* list = qobject_cast<events::EventListPane*>(main().dockContent(DockIds::kEvent));
    auto* alarms = qobject_cast<events::AlarmOutputPane*>(main().dockContent(DockIds::kAlarm));
    ASSERT_TRUE(list && alarms);
    ASSERT_TRUE(waitUntil([&] { return list->serverFilter()->findText(QStringLiteral("Lobby")) >= 0; }));
    ASSERT_EQ(alarms->serverLabel()->text(), QStringLiteral("Lobby"));

    // The recorder in a live pane, a map video window and a search view.
    CVeyraPane& live = *main().viewTable().view(0);
    ASSERT_TRUE(main().serverCommands().dropOnPane(live, 0, id, 0));
    CMapFrame* frame = newFrame(700, 500);
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 600, 400));
    frame->addServerItem(id, MapItemType::kCamera, 1, QPoint(50, 50));
    ASSERT_NE(frame->openVideo(id, 1), nullptr);
    main().serverCommands().searchAction()->trigger();
    auto searchViews = [&] {
        int n = 0;
        for (CVeyraPane* v : main().viewTable().views()) n += v->isSearchView();
        return n;
    };
    ASSERT_EQ(searchViews(), 1);
    main().selectPane(0, 0);  // Properties: the pane's camera
    ASSERT_FALSE(property(QStringLiteral("General"), QStringLiteral("Name")).isEmpty());

    // The upgrade: firmware sent, then the dialog closed while the recorder works.
    ASSERT_EQ(main().serverCommands().selectedEntry(), id);
    ASSERT_TRUE(upgradeAndCloseWhileWaiting());
    EXPECT_TRUE(prompt.has(QStringLiteral("Do you want to upgrade?")));

    // Out of every view, still connected.
    model::ServerEntry* e = main().controller().entry(id);
    EXPECT_TRUE(e->isLoggedIn());
    EXPECT_FALSE(live.pane(0)->binding().has_value());
    EXPECT_EQ(e->cameras[0].viewIndex, -1);
    EXPECT_TRUE(frame->videoWindows().empty());
    EXPECT_EQ(searchViews(), 0);
    EXPECT_TRUE(property(QStringLiteral("General"), QStringLiteral("Name")).isEmpty());
    EXPECT_EQ(property(QStringLiteral("Connection"), QStringLiteral("IP")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(list->serverFilter()->findText(QStringLiteral("Lobby")), -1);
    EXPECT_EQ(alarms->serverLabel()->text(), QStringLiteral("Lobby: upgrading"));
    EXPECT_FALSE(alarms->outputButton(0)->isVisible());
    EXPECT_FALSE(main().serverCommands().setupAction()->isEnabled()) << "upgrading";

    // The late result: a message box, then the recorder's connections end.
    ASSERT_TRUE(waitUntil([&] { return prompt.has(QStringLiteral("'Lobby' upgrade success.")); }, 15s))
        << prompt.texts.join('|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !main().controller().entry(id)->isLoggedIn(); }, 10s));
    EXPECT_FALSE(main().controller().isUpgrading(*main().controller().entry(id)));
}

// The recorder goes away while the window waits for its result: the address
// leaves the list of servers being upgraded and the user is told.
TEST_F(MaintenancePartTest, AConnectionThatEndsBeforeTheLateResultIsToldAndFreesTheServer) {
    openRecorders({{"Lobby", {"127.0.0.1", "[UPGRADE]\nresultDelay = 30\n", {"--model", "5"}}}});
    connect("Lobby");
    const int id = idOf("Lobby");
    select("Lobby");
    ASSERT_TRUE(upgradeAndCloseWhileWaiting());
    ASSERT_TRUE(main().controller().isUpgrading(*main().controller().entry(id)));

    sim("Lobby").stop();
    const QString told = QStringLiteral(
        "The connection to 'Lobby' ended before its upgrade result arrived; whether the upgrade "
        "succeeded is not known.");
    ASSERT_TRUE(waitUntil([&] { return prompt.has(told); }, 30s)) << prompt.texts.join('|').toStdString();
    EXPECT_FALSE(main().controller().isUpgrading(*main().controller().entry(id)));
    EXPECT_EQ(prompt.count(told), 1);
}

}  // namespace
