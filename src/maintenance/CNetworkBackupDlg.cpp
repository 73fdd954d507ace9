/*
 * Runs the backup dialog: the user searches a time range, ticks files, picks a folder and starts
 * the copy, while a NetworkBackup job does the work through a BackupPort. The job answers through
 * the Bridge, which queues each event so that the widgets and flags are touched on the dialog's
 * thread only. search and startBackup switch the controls off, and report switches them on again.
 * Row numbers tie the list items to selection_, so both are cleared and filled together. Closing
 * goes through done or the destructor, and closing_ makes the job end only once.
 */
#include "maintenance/CNetworkBackupDlg.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdint>

#include "maintenance/BackupFileNames.h"
#include "maintenance/BackupPort.h"
#include "maintenance/MaintenanceTexts.h"
#include "maintenance/TextFormat.h"
#include "protocol/ServerSession.h"

using maintenance::BackupProgress;

namespace {

// Item data under this role holds the row's index in selection_.
constexpr int kRowRole = Qt::UserRole + 1;

// Clamps instead of letting the cast wrap: a date before 1970 becomes 0, and one past the 32-bit
// range becomes UINT32_MAX.
uint32_t toRecorderTime(const QDateTime& t) {
    const qint64 s = t.toSecsSinceEpoch();
    if (s < 0) return 0;
    if (s > qint64(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(s);
}

// KiB are rounded up so that a small file does not read as 0: 1 byte gives 1 KiB and 1536 bytes
// give 2 KiB. The addition cannot overflow, as this branch only sees sizes under 1 MiB.
QString sizeText(uint32_t bytes) {
    if (bytes < 1024 * 1024) return QString::number((bytes + 1023) / 1024) + " KiB";
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + " MiB";
}

void name(QWidget* w, const QString& accessibleName) {
    w->setAccessibleName(accessibleName);
}

}  // namespace

// What the job reports, turned into queued calls onto the dialog. Runs on the
// backup connection's thread (or the dialog's, inside an operation).
class CNetworkBackupDlg::Bridge : public maintenance::NetworkBackup::Observer {
  public:
    explicit Bridge(CNetworkBackupDlg* dialog) : dialog_(dialog) {}

    // The entry is captured by value, because the reference may no longer be valid when the queued
    // call runs.
    void backupEntry(const protocol::BackupEntry& entry, int progress) override {
        post([entry, progress](CNetworkBackupDlg* d) { d->addEntry(entry, progress); });
    }
    void backupProgress(const BackupProgress& progress) override {
        post([progress](CNetworkBackupDlg* d) { d->showProgress(progress); });
    }
    void backupFileSaved(const protocol::BackupEntry&, const std::string& dataPath,
                         const std::string&) override {
        const QString path = QString::fromStdString(dataPath);
        post([path](CNetworkBackupDlg* d) { d->fileSaved(path); });
    }
    void backupReport(const std::string& text) override {
        const QString t = QString::fromStdString(text);
        post([t](CNetworkBackupDlg* d) { d->report(t); });
    }
    // The flag is set inside the queued call, so it stays on the dialog's thread, and before
    // closeSoon, because closing reads it to decide whether the recorder still has to be told of
    // the end.
    void backupClosedByRecorder() override {
        post([](CNetworkBackupDlg* d) {
            d->closedByRecorder_ = true;
            d->closeSoon();
        });
    }
    void backupConnectionEnded() override {
        post([](CNetworkBackupDlg* d) { d->closeSoon(); });
    }

  private:
    template <class F>
    void post(F f) {
        // The lambda captures this copy rather than the bridge, so a call still in the queue does
        // not depend on the bridge. Queuing applies even on the dialog's own thread: a hook fired
        // inside search or start returns before the dialog reacts to it.
        CNetworkBackupDlg* d = dialog_;
        // Dropped by Qt when the dialog is gone before the call runs.
        QMetaObject::invokeMethod(
            d, [d, f] { f(d); }, Qt::QueuedConnection);
    }

    CNetworkBackupDlg* dialog_;
};

CNetworkBackupDlg::CNetworkBackupDlg(ServerSession& session, const QString& serverName,
                                     MaintenancePrompt prompt, QWidget* parent)
    : CNetworkBackupDlg(std::make_unique<maintenance::SessionBackupPort>(session), nullptr,
                        serverName, std::move(prompt), parent) {}

// The caller keeps ownership of the port, which must outlive the dialog, since the destructor may
// still end the backup through it.
CNetworkBackupDlg::CNetworkBackupDlg(maintenance::BackupPort& port, const QString& serverName,
                                     MaintenancePrompt prompt, QWidget* parent)
    : CNetworkBackupDlg(nullptr, &port, serverName, std::move(prompt), parent) {}

CNetworkBackupDlg::CNetworkBackupDlg(std::unique_ptr<maintenance::BackupPort> ownPort,
                                     maintenance::BackupPort* port, const QString& serverName,
                                     MaintenancePrompt prompt, QWidget* parent)
    : QDialog(parent),
      serverName_(serverName),
      prompt_(prompt.completed(this)),
      folder_(QDir::currentPath()),
      ownPort_(std::move(ownPort)) {
    // The two public constructors each pass exactly one of the ports. The member is tested, not
    // the parameter, which was moved from above.
    maintenance::BackupPort& used = ownPort_ ? *ownPort_ : *port;
    // The bridge has to exist first, because the job is given a reference to it.
    bridge_ = std::make_unique<Bridge>(this);
    backup_ =
        std::make_unique<maintenance::NetworkBackup>(used, serverName_.toStdString(), *bridge_);
    build();
    // The widgets must be built by now, since setControlsEnabled uses them. When attach fails,
    // attached_ stays false and keeps the search and start controls off for good, whatever later
    // calls ask for.
    attached_ = backup_->attach();
    setControlsEnabled(attached_);
}

// Covers a dialog that is destroyed without having gone through done; after done, closing_ is set
// and the job is not ended a second time.
CNetworkBackupDlg::~CNetworkBackupDlg() {
    if (!closing_) {
        closing_ = true;
        backup_->detach();
        backup_->end(!closedByRecorder_);
    }
    backup_.reset();  // before the bridge it reports to
}

// Creates the widgets, lays them out, sets the tab order and connects the signals last, so that
// nothing set up here triggers a handler.
void CNetworkBackupDlg::build() {
    setWindowTitle(QString::fromStdString(
        maintenance::formatText(maintenance::text::kBackupTitle, serverName_.toStdString())));

    const QString format = "yyyy-MM-dd HH:mm:ss";
    const QDateTime now = QDateTime::currentDateTime();
    auto* startLabel = new QLabel(tr("Start time"), this);
    // The range starts out as the whole current day, from 00:00:00 to 23:59:59 in the end picker.
    startPicker_ = new QDateTimeEdit(QDateTime(now.date(), QTime(0, 0, 0)), this);
    startPicker_->setDisplayFormat(format);
    startPicker_->setCalendarPopup(true);
    startLabel->setBuddy(startPicker_);
    name(startPicker_, tr("Start time"));
    auto* endLabel = new QLabel(tr("End time"), this);
    endPicker_ = new QDateTimeEdit(QDateTime(now.date(), QTime(23, 59, 59)), this);
    endPicker_->setDisplayFormat(format);
    endPicker_->setCalendarPopup(true);
    endLabel->setBuddy(endPicker_);
    name(endPicker_, tr("End time"));
    // Wide enough for the whole date and time beside the calendar button.
    const int pickerWidth = fontMetrics().horizontalAdvance("2000-00-00 00:00:00") + 48;
    startPicker_->setMinimumWidth(pickerWidth);
    endPicker_->setMinimumWidth(pickerWidth);
    daylight_ = new QCheckBox(tr("Daylight"), this);
    name(daylight_, tr("Daylight"));
    searchButton_ = new QPushButton(tr("Search"), this);
    name(searchButton_, tr("Search"));

    list_ = new QTreeWidget(this);
    list_->setColumnCount(5);
    list_->setHeaderLabels({QString(), "StartTime", "EndTime", tr("File"), tr("Size")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setStretchLastSection(false);
    list_->header()->resizeSection(0, 28);
    list_->header()->resizeSection(1, 150);
    list_->header()->resizeSection(2, 150);
    list_->header()->resizeSection(3, 130);
    list_->header()->resizeSection(4, 80);
    list_->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    list_->setStyleSheet(
        "QTreeView::item { border-right: 1px solid palette(mid); "
        "border-bottom: 1px solid palette(mid); }");
    name(list_, tr("Files"));

    auto* totalLabel = new QLabel(tr("Total"), this);
    total_ = new QLineEdit(this);
    total_->setReadOnly(true);
    total_->setMaximumWidth(90);
    total_->setAlignment(Qt::AlignRight);
    totalLabel->setBuddy(total_);
    name(total_, tr("Total"));
    auto* mb = new QLabel(maintenance::text::kMegabytes, this);
    folderLabel_ = new QLabel(this);
    folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name(folderLabel_, tr("Folder"));

    auto* fileLabel = new QLabel(tr("File"), this);
    fileProgress_ = new QProgressBar(this);
    fileProgress_->setRange(0, 100);
    fileProgress_->setValue(0);
    name(fileProgress_, tr("File progress"));
    fileLabel->setBuddy(fileProgress_);
    auto* overallLabel = new QLabel(tr("Overall"), this);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    name(progress_, tr("Overall progress"));
    overallLabel->setBuddy(progress_);
    status_ = new QLabel(this);
    name(status_, tr("Status"));

    startButton_ = new QPushButton(tr("Start"), this);
    name(startButton_, tr("Start"));
    closeButton_ = new QPushButton(tr("Close"), this);
    name(closeButton_, tr("Close"));

    auto* range = new QHBoxLayout;
    range->addWidget(startLabel);
    range->addWidget(startPicker_);
    range->addSpacing(8);
    range->addWidget(endLabel);
    range->addWidget(endPicker_);
    range->addSpacing(8);
    range->addWidget(daylight_);
    range->addStretch(1);
    range->addWidget(searchButton_);

    auto* totals = new QHBoxLayout;
    totals->addWidget(totalLabel);
    totals->addWidget(total_);
    totals->addWidget(mb);
    totals->addSpacing(16);
    auto* folderCaption = new QLabel(tr("Folder:"), this);
    totals->addWidget(folderCaption);
    totals->addWidget(folderLabel_, 1);

    auto* bars = new QGridLayout;
    bars->addWidget(fileLabel, 0, 0);
    bars->addWidget(fileProgress_, 0, 1);
    bars->addWidget(overallLabel, 1, 0);
    bars->addWidget(progress_, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(startButton_);
    buttons->addWidget(closeButton_);

    auto* top = new QVBoxLayout(this);
    top->addLayout(range);
    top->addWidget(list_, 1);
    top->addLayout(totals);
    top->addLayout(bars);
    top->addLayout(buttons);

    setTabOrder(startPicker_, endPicker_);
    setTabOrder(endPicker_, daylight_);
    setTabOrder(daylight_, searchButton_);
    setTabOrder(searchButton_, list_);
    setTabOrder(list_, total_);
    setTabOrder(total_, startButton_);
    setTabOrder(startButton_, closeButton_);
    searchButton_->setDefault(true);
    resize(720, 460);

    connect(searchButton_, &QPushButton::clicked, this, &CNetworkBackupDlg::search);
    connect(startButton_, &QPushButton::clicked, this, &CNetworkBackupDlg::startBackup);
    connect(closeButton_, &QPushButton::clicked, this, &CNetworkBackupDlg::reject);
    // This signal comes for every change of an item in the list, not only for a user's tick, which
    // is why the code that fills the list blocks it.
    connect(list_, &QTreeWidget::itemChanged, this, &CNetworkBackupDlg::itemChanged);
    // Called here and not in the constructor's initializers because it writes to folderLabel_,
    // which exists only now.
    setBackupFolder(folder_);
}

// Does not emit backupFolderChanged; that signal is sent from startBackup alone, when the user has
// chosen a folder.
void CNetworkBackupDlg::setBackupFolder(const QString& folder) {
    folder_ = folder;
    folderLabel_->setText(folder);
}

void CNetworkBackupDlg::setTimeRange(const QDateTime& start, const QDateTime& end) {
    startPicker_->setDateTime(start);
    endPicker_->setDateTime(end);
}

// The Close button is left out on purpose of the set handled here: it stays usable while a search
// or copy runs. Start needs a ticked row in addition to the other conditions.
void CNetworkBackupDlg::setControlsEnabled(bool enabled) {
    const bool usable = enabled && attached_;
    startPicker_->setEnabled(usable);
    endPicker_->setEnabled(usable);
    daylight_->setEnabled(usable);
    searchButton_->setEnabled(usable);
    list_->setEnabled(usable);
    startButton_->setEnabled(usable && selection_.anyTicked());
}

void CNetworkBackupDlg::updateTotal() {
    total_->setText(QString::fromStdString(selection_.totalText()));
    // The Search button's state stands in for "controls are on", so a changed tick cannot enable
    // Start while a job is running.
    startButton_->setEnabled(searchButton_->isEnabled() && selection_.anyTicked());
}

// Starts a new list from nothing. Entries arrive later through addEntry, and the controls stay off
// until report runs.
void CNetworkBackupDlg::search() {
    // Emptied together with the list below, because the row number stored in each item is an index
    // into this selection.
    selection_.clear();
    {
        const QSignalBlocker block(list_);
        list_->clear();
    }
    total_->clear();
    status_->setText(tr("Asking for the list..."));
    progress_->setValue(0);
    fileProgress_->setValue(0);
    setControlsEnabled(false);
    backup_->search(daylight_->isChecked(), toRecorderTime(startPicker_->dateTime()),
                    toRecorderTime(endPicker_->dateTime()));
}

void CNetworkBackupDlg::startBackup() {
    // The ticked entries are copied before the folder prompt, so the job gets the files that were
    // ticked when Start was pressed.
    const std::vector<protocol::BackupEntry> pending = selection_.pending();
    if (pending.empty()) return;
    const QString folder = prompt_.chooseFolder(maintenance::text::kSelectFolder, folder_);
    // An empty answer leaves folder, progress bars and controls as they were, so the user can
    // press Start again.
    if (folder.isEmpty()) return;
    setBackupFolder(folder);
    emit backupFolderChanged(folder);
    progress_->setValue(0);
    fileProgress_->setValue(0);
    setControlsEnabled(false);
    backup_->start(pending, folder.toStdString());
}

void CNetworkBackupDlg::itemChanged(QTreeWidgetItem* item, int column) {
    // Only column 0 carries the check mark; changes to the text columns do not concern the
    // selection.
    if (column != 0) return;
    // The index comes from the item's data rather than its place in the list, and setTicked
    // ignores one that is out of range.
    const size_t row = size_t(item->data(0, kRowRole).toULongLong());
    selection_.setTicked(row, item->checkState(0) == Qt::Checked);
    updateTotal();
}

void CNetworkBackupDlg::addEntry(const protocol::BackupEntry& entry, int progress) {
    // Read before add, so it is the index the new entry is about to get: with three rows present,
    // the new one is row 3.
    const size_t row = selection_.size();
    selection_.add(entry);
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Stored before the item joins the list, so that itemChanged finds the right row from the
    // first tick on.
    item->setData(0, kRowRole, qulonglong(row));
    item->setText(1, QString::fromStdString(selection_.startText(row)));
    item->setText(2, QString::fromStdString(selection_.endText(row)));
    // Zero-padded to fixed widths: ids 7 and 42 read "0007-00000042".
    item->setText(3, QString::asprintf("%04u-%08u", entry.id1, entry.id2));
    item->setText(4, sizeText(entry.size));
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    {
        const QSignalBlocker block(list_);
        // Qt draws a check box only once a check state has been set, so the flag above is not
        // enough by itself.
        item->setCheckState(0, Qt::Unchecked);
        list_->addTopLevelItem(item);
    }
    // The first row turns the empty total into "0". Start needs no update here, because a new row
    // is unticked and adds nothing to the total.
    total_->setText(QString::fromStdString(selection_.totalText()));
    // The list's own progress goes into the status line: the bars are those
    // of the copying, and nothing has been copied yet.
    status_->setText(tr("Receiving the list: %1 files (%2%)").arg(selection_.size()).arg(progress));
}

void CNetworkBackupDlg::showProgress(const BackupProgress& p) {
    fileProgress_->setValue(p.filePercent);
    progress_->setValue(p.overallPercent);
    // Without a file count there is no "File 1 of 2" to show, so the line is emptied instead of
    // keeping an old text.
    if (p.files > 0)
        status_->setText(tr("File %1 of %2").arg(p.file).arg(p.files));
    else
        status_->clear();
}

void CNetworkBackupDlg::fileSaved(const QString& dataPath) {
    status_->setText(tr("Saved %1").arg(QDir::toNativeSeparators(dataPath)));
}

void CNetworkBackupDlg::report(const QString& text) {
    // A report queued before the dialog closed may still be delivered afterwards; it must not open
    // a box then.
    if (closing_) return;
    emit reportShown(text);
    // The last report stays readable in the status line after its box.
    status_->setText(text);
    // Queued calls can be delivered while the box is open. The flag makes closeSoon note a wish to
    // close instead of ending the dialog underneath its own message.
    inPrompt_ = true;
    prompt_.message(text);
    inPrompt_ = false;
    // The dialog may have been closed while the box was up, and then the controls are left alone.
    if (closing_) return;
    setControlsEnabled(true);
    // Carries out a close that closeSoon put off during the message.
    if (closeAfterPrompt_) closeSoon();
}

// Closes at once, or after the open message; a repeated call, such as when the recorder ends the
// backup and the connection then drops, does nothing once closing_ is set.
void CNetworkBackupDlg::closeSoon() {
    if (closing_) return;
    if (inPrompt_) {
        closeAfterPrompt_ = true;
        return;
    }
    reject();
}

// QDialog's reject leads here, so the Close button and closeSoon share this one way out.
void CNetworkBackupDlg::done(int result) {
    if (!closing_) {
        // Set before the job is ended, so that reports and close requests still in the queue find
        // it and return.
        closing_ = true;
        // No hook of the job runs after this; then the end of backup goes out
        // unless the recorder itself ended it.
        backup_->detach();
        backup_->end(!closedByRecorder_);
    }
    QDialog::done(result);
}
