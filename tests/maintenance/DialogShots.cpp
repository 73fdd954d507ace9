// Shows the backup dialog during a transfer and the upgrade dialog after a
// successful upgrade, with realistic content, and saves each as a PNG:
//   maintenance_dialog_shots FOLDER
// (under Xvfb: xvfb-run -a maintenance_dialog_shots FOLDER; offscreen works too).
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <thread>

#include "FakeBackupPort.h"
#include "maintenance/CNetworkBackupDlg.h"
#include "maintenance/CUpgradeDlg.h"

namespace {

// Stands in for app.exec(), which is not called here: timers, painting and calls queued from other
// threads are handled only while this loop runs.
void spin(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Accepts each step and drops the data, so an upgrade runs to its end without a recorder.
class Channel : public maintenance::UpgradeChannel {
  public:
    bool begin() override { return true; }
    bool announce(uint32_t, uint32_t, uint32_t) override { return true; }
    bool send(const uint8_t*, size_t) override { return true; }
    void abandon() override {}
    void end() override {}
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: maintenance_dialog_shots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Each prompt is answered in code, because a real message box would wait for a click that
    // never comes. The folder chooser answers with the output folder.
    MaintenancePrompt quiet;
    quiet.message = [](const QString&) {};
    quiet.question = [](const QString&) { return true; };
    quiet.chooseFolder = [folder](const QString&, const QString&) { return folder; };
    quiet.chooseFile = [](const QString&, const QString&) { return QString(); };

    // The backup dialog with a list, three files ticked, the first half received.
    maintenance_test::FakeBackupPort port;
    // The port is declared before the dialog, so it is destroyed after it and outlives the
    // dialog's use of it.
    CNetworkBackupDlg backup(port, "Gate North", quiet);
    const QDateTime day = QDateTime(QDate(2024, 5, 9), QTime(0, 0, 0));
    // 24 * 3600 - 1 seconds after midnight is 23:59:59, so the range stays within one day.
    backup.setTimeRange(day, day.addSecs(24 * 3600 - 1));
    backup.setBackupFolder(folder);
    backup.show();
    spin(100);
    for (QPushButton* b : backup.findChildren<QPushButton*>())
        if (b->accessibleName() == "Search") b->click();
    // The recordings begin at 08:00 local time, one per hour. Each ends 3599 seconds after its
    // start, one second before the next begins.
    const uint32_t start = uint32_t(day.addSecs(8 * 3600).toSecsSinceEpoch());
    const uint32_t sizes[] = {41984000, 38797312, 52428800, 1048576, 734003};
    for (uint32_t i = 0; i < 5; ++i)
        port.bound()->onBackupEntry(
            {3, 12 + i, start + i * 3600, start + i * 3600 + 3599, sizes[i]}, 5, i + 1);
    port.bound()->onBackupReport("Done.");
    // Gives the rows time to reach the tree; topLevelItem returns null for a row that is not
    // there, and the loop below uses the pointer unchecked.
    spin(200);
    auto* list = backup.findChild<QTreeWidget*>();
    for (int row : {0, 1, 3})
        list->topLevelItem(row)->setCheckState(0, Qt::Checked);
    for (QPushButton* b : backup.findChildren<QPushButton*>())
        if (b->accessibleName() == "Start") b->click();
    // Plays the connection from its own thread. Three fifths of 41984000 bytes are 25190400, sent
    // as 6150 chunks of 4096. No index and no end of file follow, so the picture shows a transfer
    // under way.
    std::thread link([&] {
        protocol::BackupFileHeader h{0, 3, 12, sizes[0], 16};
        port.bound()->onBackupFileBegin(h);
        std::vector<uint8_t> chunk(4096, 0x42);
        for (uint32_t sent = 0; sent < sizes[0] * 3 / 5; sent += 4096)
            port.bound()->onBackupData(chunk.data(), chunk.size(), 3, 12);
    });
    // The event loop stands still during the join, so what the hooks queued for the dialog is
    // shown only by the spin that follows.
    link.join();
    spin(300);
    const QString backupShot = folder + "/backup-dialog.png";
    backup.grab().save(backupShot);

    // The upgrade dialog after a successful upgrade.
    CUpgradeDlg upgrade([] { return std::make_unique<Channel>(); }, "Gate North", "192.168.1.50",
                        quiet);
    // A throwaway file of 250000 bytes gives the dialog something to send; it is removed again at
    // the end, and the two pictures stay.
    QFile fw(folder + "/firmware-2.4.1.bin");
    if (fw.open(QIODevice::WriteOnly)) fw.write(QByteArray(250000, 'x'));
    fw.close();
    upgrade.setFiles("", fw.fileName());
    upgrade.show();
    spin(100);
    for (QPushButton* b : upgrade.findChildren<QPushButton*>())
        if (b->accessibleName() == "Start") b->click();
    // The transfer gets half a second to finish before the result is reported, so that the dialog
    // is already waiting for one.
    spin(500);
    upgrade.showUpgradeResult(1);
    spin(100);
    const QString upgradeShot = folder + "/upgrade-dialog.png";
    upgrade.grab().save(upgradeShot);
    printf("%s\n%s\n", qPrintable(backupShot), qPrintable(upgradeShot));
    backup.reject();
    QFile::remove(fw.fileName());
    return 0;
}
