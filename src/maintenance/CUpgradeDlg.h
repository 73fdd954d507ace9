#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "maintenance/FirmwareUpgrade.h"
#include "maintenance/MaintenancePrompt.h"
#include "maintenance/UpgradeFlow.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class ServerSession;

// The firmware upgrade dialog ("Upgrade") of one server, naming the recorder
// (name and address) and the firmware it runs: a kernel file and a firmware
// file, Start (after "Do you want to upgrade?") → the announcement
// and the files on the server's command connection, sent by a worker thread
// whose status and progress reach the widgets only as queued calls; then
// "Upgrading DVR... Please wait." animated by a QTimer until the recorder's
// result, which the main window hands in with showUpgradeResult. A failed
// result turns Start into "Restart".
//
// exec() ends as Accepted when the upgrade succeeded. closeResult() then says
// what the main window is to do: 1 disconnect the entries of this address,
// 2 the dialog was closed while waiting (the address goes into the list of
// servers being upgraded), 0 nothing.
class CUpgradeDlg : public QDialog {
    Q_OBJECT

  public:
    // Makes the channel a transfer goes out on (called on the dialog's thread,
    // used on the worker's).
    using ChannelFactory = std::function<std::unique_ptr<maintenance::UpgradeChannel>()>;

    // Over a server entry's session: its command connection.
    CUpgradeDlg(ServerSession& session, const QString& serverName, const QString& address,
                MaintenancePrompt prompt, QWidget* parent = nullptr);
    CUpgradeDlg(ChannelFactory channels, const QString& serverName, const QString& address,
                MaintenancePrompt prompt, QWidget* parent = nullptr);
    // Waits for a transfer still running (bounded by the connection's limits).
    ~CUpgradeDlg() override;

    QString address() const { return address_; }
    QString serverName() const { return serverName_; }
    int closeResult() const { return closeResult_; }
    const maintenance::UpgradeFlow& flow() const { return flow_; }

    void setFiles(const QString& kernelPath, const QString& firmwarePath);
    // The recorder's firmware version as it described itself (the session
    // constructor takes it from the session); empty shows "unknown".
    void setCurrentFirmware(const QString& version);
    // How files are opened (tests).
    void setOpener(maintenance::UpgradeOpener opener) { opener_ = std::move(opener); }

  public slots:
    // The recorder's result (type 104) for this dialog's address; the
    // user-interface thread.
    void showUpgradeResult(int status);
    void done(int result) override;

  signals:
    // A transfer ended (FirmwareUpgrade::Result as int).
    void transferFinished(int result);
    // The status line changed.
    void statusChanged(const QString& text);

  private:
    class Bridge;

    void build();
    void start();
    void browse(QLineEdit* edit, const QString& title);
    void transferEnded(int result);
    void setStatus(const QString& text);
    void setProgress(int percent);
    void animate();
    void showResult(const maintenance::UpgradeFlow::ResultView& view);
    void updateButtons();
    void joinWorker();

    ChannelFactory channels_;
    QString serverName_;
    QString address_;
    MaintenancePrompt prompt_;
    maintenance::UpgradeOpener opener_ = maintenance::fileOpener();
    maintenance::UpgradeFlow flow_;
    int closeResult_ = 0;
    QString earlyResultMessage_;

    QLabel* recorder_ = nullptr;
    QLabel* currentFirmware_ = nullptr;
    QLineEdit* kernel_ = nullptr;
    QLineEdit* firmware_ = nullptr;
    QPushButton* kernelBrowse_ = nullptr;
    QPushButton* firmwareBrowse_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QTimer* animation_ = nullptr;

    std::unique_ptr<Bridge> bridge_;
    std::unique_ptr<maintenance::UpgradeChannel> channel_;  // used by the worker
    std::thread worker_;
};
