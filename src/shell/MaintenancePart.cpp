#include "shell/MaintenancePart.h"

#include <QMetaObject>
#include <QPointer>
#include <map>
#include <memory>

#include "maintenance/CDisconnectThread.h"
#include "maintenance/CNetworkBackupDlg.h"
#include "maintenance/CUpgradeDlg.h"
#include "maintenance/MaintenanceTexts.h"
#include "maintenance/MaintenancePrompt.h"
#include "maintenance/UpgradeFlow.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "shell/ServerCommands.h"
#include "ui/Prompt.h"

namespace {

// Lives as long as the main window (a child object of it).
class MaintenancePart : public QObject {
  public:
    explicit MaintenancePart(CMainFrame& frame) : QObject(&frame), frame_(frame) {
        ConnectionController& c = frame.controller();
        disconnector_ = std::make_unique<maintenance::CDisconnectThread>([this](const std::string& host) {
            // The worker only paces: the entries are ended on the UI thread.
            QMetaObject::invokeMethod(
                this, [this, host] { frame_.controller().endConnectionsOf(host); }, Qt::QueuedConnection);
        });
        c.threadHooks().upgradeResult = [this](int entryId, uint8_t result) {
            QMetaObject::invokeMethod(
                this, [this, entryId, result] { upgradeResult(entryId, result); }, Qt::QueuedConnection);
        };
        ServerCommands& commands = frame.serverCommands();
        commands.onBackup = [this](int id) { backup(id); };
        commands.onUpgrade = [this](int id) { upgrade(id); };
        commands.updateEnabling();
        // A server that disconnects closes its backup dialog.
        connect(&c, &ConnectionController::entryReleased, this, [this](int id) {
            auto it = backups_.find(id);
            if (it != backups_.end() && it->second) it->second->reject();
            resultLost(id);
        });
    }
    ~MaintenancePart() override {
        disconnector_->stop();
        disconnector_->wait();
    }

  private:
    MaintenancePrompt prompt() {
        MaintenancePrompt p;
        p.message = [this](const QString& text) { Prompt::current().inform(&frame_, text); };
        p.question = [this](const QString& text) {
            // Whatever answer is not a plain yes counts as no, a closed prompt included.
            return Prompt::current().ask(&frame_, text) == Prompt::Answer::kYes;
        };
        return p.completed(&frame_);
    }

    model::ServerEntry* connected(int id) {
        model::ServerEntry* e = frame_.controller().entry(id);
        if (!e || !e->isLoggedIn()) {
            Prompt::current().inform(&frame_, QStringLiteral("Select a connected server."));
            return nullptr;
        }
        return e;
    }

    void backup(int id) {
        model::ServerEntry* e = connected(id);
        if (!e) return;
        auto it = backups_.find(id);
        if (it != backups_.end() && it->second) {  // one dialog per server
            it->second->raise();
            return;
        }
        CNetworkBackupDlg dialog(e->session(), QString::fromStdString(e->name()), prompt(), &frame_);
        dialog.setBackupFolder(QString::fromStdString(frame_.captureFolder()));
        backups_[id] = &dialog;
        dialog.exec();
        backups_.erase(id);
    }

    void upgrade(int id) {
        ConnectionController& c = frame_.controller();
        model::ServerEntry* e = connected(id);
        if (!e) return;
        if (c.isUpgrading(*e)) {
            Prompt::current().inform(&frame_, QString::fromLatin1(maintenance::text::kServerUpgrading));
            return;
        }
        const std::string host = e->record().host;
        CUpgradeDlg dialog(e->session(), QString::fromStdString(e->name()), QString::fromStdString(host),
                           prompt(), &frame_);
        upgradeDialog_ = &dialog;
        dialog.exec();
        upgradeDialog_ = nullptr;
        if (dialog.closeResult() == 1) {
            disconnector_->addHost(host);  // starts the worker
        } else if (dialog.closeResult() == 2) {
            // The wait goes on without the dialog: the recorder leaves every
            // view until its result arrives.
            c.upgrading.add(host);
            c.withdrawEntry(id);
            frame_.serverCommands().updateEnabling();
        }
    }

    void upgradeResult(int entryId, uint8_t result) {
        model::ServerEntry* e = frame_.controller().entry(entryId);
        if (!e) return;
        const std::string host = e->record().host;
        if (upgradeDialog_ && upgradeDialog_->address().toStdString() == host) {
            upgradeDialog_->showUpgradeResult(result);
            return;
        }
        // The result of an upgrade whose dialog was closed meanwhile (or of
        // one another program started).
        const QString message =
            QString::fromStdString(maintenance::upgradeResultMessage(e->name(), result, false));
        maintenance::postUpgradeDisconnection(frame_.controller().upgrading, *disconnector_, host, result);
        frame_.serverCommands().updateEnabling();
        Prompt::current().inform(&frame_, message);
    }

    // The connection whose upgrade result was awaited without a dialog ended
    // first: the result will not come. The address leaves the list (Setup,
    // Search and Upgrade work again once it reconnects) and the user is told.
    void resultLost(int entryId) {
        ConnectionController& c = frame_.controller();
        model::ServerEntry* e = c.entry(entryId);
        if (!e || !c.upgrading.remove(e->record().host)) return;
        frame_.serverCommands().updateEnabling();
        Prompt::current().warn(
            &frame_, QStringLiteral("The connection to '%1' ended before its upgrade result arrived; "
                                    "whether the upgrade succeeded is not known.")
                         .arg(QString::fromStdString(e->name())));
    }

    CMainFrame& frame_;
    std::unique_ptr<maintenance::CDisconnectThread> disconnector_;
    std::map<int, QPointer<CNetworkBackupDlg>> backups_;
    QPointer<CUpgradeDlg> upgradeDialog_;
};

}  // namespace

void installMaintenance(CMainFrame& frame) { new MaintenancePart(frame); }
