#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "maintenance/BackupSelection.h"
#include "maintenance/MaintenancePrompt.h"
#include "maintenance/NetworkBackup.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ServerSession;

namespace maintenance {
class BackupPort;
}

// The network backup dialog of one server ("NAME Backup"): the time range
// with the Daylight flag, Search → the recorder's files in a list with check
// boxes, the total of the ticked files in MiB, Start → a folder → the files
// one after the other with progress per file and overall, Close → the end of
// backup (143). The work is done by a NetworkBackup bound to the server's
// backup connection; what it reports on that connection's thread reaches the
// widgets only as queued calls. Every report is shown through the prompt and
// enables the controls again. The dialog closes itself when the recorder
// answers the end of backup (144) or the backup connection ends.
//
// Only one backup dialog can be bound to a server at a time: isAttached() is
// false for a second one (its controls stay disabled).
class CNetworkBackupDlg : public QDialog {
    Q_OBJECT

  public:
    // Over a server entry's session (its backup connection and its command
    // connection's requests).
    CNetworkBackupDlg(ServerSession& session, const QString& serverName, MaintenancePrompt prompt,
                      QWidget* parent = nullptr);
    // Over any port (tests, other owners); the port outlives the dialog.
    CNetworkBackupDlg(maintenance::BackupPort& port, const QString& serverName,
                      MaintenancePrompt prompt, QWidget* parent = nullptr);
    ~CNetworkBackupDlg() override;

    bool isAttached() const { return attached_; }
    QString serverName() const { return serverName_; }
    // The folder the folder chooser starts in (the working folder at first,
    // then the last one chosen).
    void setBackupFolder(const QString& folder);
    QString backupFolder() const { return folder_; }
    // The time range the pickers show.
    void setTimeRange(const QDateTime& start, const QDateTime& end);

  signals:
    // A folder was chosen for a backup.
    void backupFolderChanged(const QString& folder);
    // A report was shown ("Done.", "Backup done.", the failures).
    void reportShown(const QString& text);

  public slots:
    void done(int result) override;

  private:
    class Bridge;

    // `port` is `ownPort` when that is not null.
    CNetworkBackupDlg(std::unique_ptr<maintenance::BackupPort> ownPort,
                      maintenance::BackupPort* port, const QString& serverName,
                      MaintenancePrompt prompt, QWidget* parent);

    void build();
    void search();
    void startBackup();
    void itemChanged(QTreeWidgetItem* item, int column);
    // Queued from the backup connection's thread.
    void addEntry(const protocol::BackupEntry& entry, int progress);
    void showProgress(const maintenance::BackupProgress& progress);
    void fileSaved(const QString& dataPath);
    void report(const QString& text);
    void closeSoon();

    void setControlsEnabled(bool enabled);
    void updateTotal();

    QString serverName_;
    MaintenancePrompt prompt_;
    QString folder_;
    bool attached_ = false;
    bool closing_ = false;
    bool inPrompt_ = false;
    bool closeAfterPrompt_ = false;
    bool closedByRecorder_ = false;
    maintenance::BackupSelection selection_;

    QDateTimeEdit* startPicker_ = nullptr;
    QDateTimeEdit* endPicker_ = nullptr;
    QCheckBox* daylight_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QProgressBar* fileProgress_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    // In this order: the job (destroyed first) reports to the bridge over the port.
    std::unique_ptr<maintenance::BackupPort> ownPort_;
    std::unique_ptr<Bridge> bridge_;
    std::unique_ptr<maintenance::NetworkBackup> backup_;
};
