/*
 * Lets the user pick cameras, format and folder for a fixed time range and exports the clip on a
 * worker thread. job() turns the choices into a self-contained job; startExport() checks it,
 * resets the state and starts the worker, which opens its own archive connection. Progress and
 * outcome return as queued calls, so widgets and finished_ are touched on the interface thread
 * only. The atomic cancelled_ is the one flag shared directly with the worker. finish() unlocks
 * the dialog, while the thread itself is joined later by stopWorker(), before the next export or
 * in the destructor.
 */
#include "shell/ClipExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "display/CaptureName.h"
#include "foundation/DateTime.h"
#include "ui/Prompt.h"

namespace {

constexpr int kOpenTimeoutMs = 15000;

QString timeText(int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

ClipExportDialog::ClipExportDialog(const archive::ArchiveClient::Target& target,
                                   std::string address, std::vector<Camera> cameras, int64_t from,
                                   int64_t to, const std::string& folder, QWidget* parent)
    : QDialog(parent),
      target_(target),
      address_(std::move(address)),
      cameras_(std::move(cameras)),
      from_(from),
      to_(to) {
    setWindowTitle(QStringLiteral("Export clip - %1").arg(QString::fromStdString(target.name)));
    setAccessibleName(windowTitle());

    auto* range = new QLabel(
        QStringLiteral("From %1 to %2").arg(timeText(from), timeText(to)), this);
    range->setAccessibleName(range->text());

    auto* cameraBox = new QGroupBox(QStringLiteral("Cameras"), this);
    auto* grid = new QGridLayout(cameraBox);
    // cameraBoxes_ gets one box per camera in the same order; job() relies on equal indexes in
    // both vectors.
    for (size_t i = 0; i < cameras_.size(); ++i) {
        const Camera& c = cameras_[i];
        auto* box = new QCheckBox(
            QStringLiteral("%1 %2").arg(c.channel + 1).arg(QString::fromStdString(c.name)),
            cameraBox);
        box->setChecked(true);
        box->setAccessibleName(box->text());
        // Four boxes to a row: index 5 lands in row 1, column 1.
        grid->addWidget(box, int(i / 4), int(i % 4));
        cameraBoxes_.push_back(box);
    }

    format_ = new QComboBox(this);
    format_->addItem(QStringLiteral("MP4 (the picture as recorded)"));
    format_->addItem(QStringLiteral("AVI"));
    format_->setAccessibleName(QStringLiteral("Format"));
    folder_ = new QLineEdit(QString::fromStdString(folder), this);
    folder_->setAccessibleName(QStringLiteral("Folder"));
    auto* browse = new QPushButton(QStringLiteral("Browse…"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder"),
                                                                 folder_->text());
        if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Format"), format_);
    form->addRow(QStringLiteral("Folder"), folderRow);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setAccessibleName(QStringLiteral("Export progress"));
    status_ = new QLabel(this);
    status_->setAccessibleName(QStringLiteral("Export status"));
    status_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    start_->setAccessibleName(QStringLiteral("Export"));
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    // The button box's accepted signal is not connected, so Export leaves the dialog open to show
    // progress.
    connect(start_, &QPushButton::clicked, this, &ClipExportDialog::startExport);
    connect(cancel_, &QPushButton::clicked, this, &ClipExportDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(range);
    layout->addWidget(cameraBox);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
}

// The worker holds a pointer to cancelled_, so it must have ended before the members go. The join
// blocks until the worker notices the flag and returns.
ClipExportDialog::~ClipExportDialog() {
    stopWorker();
}

QString ClipExportDialog::statusText() const {
    return status_->text();
}

archive::ClipJob ClipExportDialog::job() const {
    archive::ClipJob job;
    job.recorder = target_.name;
    job.address = address_;
    job.from = from_;
    job.to = to_;
    job.format =
        format_->currentIndex() == 1 ? media::RecordingFormat::kAvi : media::RecordingFormat::kMp4;
    // The path is made absolute here, so the worker does not depend on the current directory.
    const std::string folder = QDir(folder_->text()).absolutePath().toStdString();
    const Zu::DateTime start(int32_t(from_), 0);
    for (size_t i = 0; i < cameras_.size(); ++i) {
        if (!cameraBoxes_[i]->isChecked()) continue;
        const Camera& c = cameras_[i];
        // Channels are 0-based in the job but 1-based in file names, as in the check box labels:
        // channel 0 is named as camera 1.
        job.channels.push_back({c.channel, c.name,
                                folder + "/" + CaptureName::make(target_.name, c.channel + 1, start) +
                                    media::recordingExtension(job.format)});
    }
    const QString day =
        QDateTime::fromSecsSinceEpoch(from_).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // One manifest serves the whole job, named after the recorder and the start of the range.
    job.manifestPath =
        folder + "/" + CaptureName::safePart(target_.name) + "_" + day.toStdString() + ".sha256";
    return job;
}

// Locks the choices during an export, so the dialog keeps showing what the running job was made
// from. The second button reads Cancel while running and Close afterwards.
void ClipExportDialog::setRunning(bool running) {
    start_->setEnabled(!running);
    format_->setEnabled(!running);
    folder_->setEnabled(!running);
    for (QCheckBox* box : cameraBoxes_)
        box->setEnabled(!running);
    cancel_->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    cancel_->setAccessibleName(cancel_->text());
}

void ClipExportDialog::startExport() {
    if (running()) return;
    // The job is a snapshot: the checks below, the worker and finish() all use this one copy.
    const archive::ClipJob j = job();
    if (j.channels.empty()) {
        status_->setText(QStringLiteral("Choose at least one camera."));
        return;
    }
    if (!QFileInfo(folder_->text()).isDir()) {
        status_->setText(QStringLiteral("The folder '%1' does not exist.").arg(folder_->text()));
        return;
    }
    // Files of an earlier export of the same clip are replaced only when asked.
    QStringList existing;
    for (const auto& c : j.channels)
        if (QFileInfo::exists(QString::fromStdString(c.path)))
            existing << QFileInfo(QString::fromStdString(c.path)).fileName();
    if (!existing.isEmpty() &&
        Prompt::current().ask(this, QStringLiteral("Replace %1?").arg(existing.join(", "))) !=
            Prompt::Answer::kYes)
        return;
    // A finished worker is still joinable, and assigning to a joinable std::thread ends the
    // program, so it is joined first. stopWorker() also sets cancelled_, which is why the flag is
    // cleared after it.
    stopWorker();
    cancelled_ = false;
    finished_ = false;
    progress_->setValue(0);
    status_->setText(QStringLiteral("Connecting to %1…").arg(QString::fromStdString(target_.name)));
    setRunning(true);
    QPointer<ClipExportDialog> self(this);
    const archive::ArchiveClient::Target target = target_;
    // The lambda owns copies of the target and the job; only cancelled_ is reached by pointer into
    // the dialog, which the join in the destructor keeps valid.
    worker_ = std::thread([self, target, j, cancelled = &cancelled_] {
        // The worker thread: it touches no widget, it posts to the dialog.
        auto post = [self](auto f) {
            // Queued, so f runs in the dialog's thread once its event loop gets there. The pointer
            // is tested again at that moment.
            QMetaObject::invokeMethod(
                self.data(), [self, f] { if (self) f(*self); }, Qt::QueuedConnection);
        };
        archive::ArchiveClient client;
        archive::ClipExport::Outcome outcome;
        std::string reason;
        // A failed open skips the export but still reaches the post at the end, so finish() runs
        // and the dialog is unlocked.
        if (!client.open(target, kOpenTimeoutMs, &reason)) {
            outcome.error = reason;
        } else {
            post([](ClipExportDialog& d) {
                d.status_->setText(QStringLiteral("Exporting…"));
            });
            outcome = archive::ClipExport::run(
                client, j,
                [post, &j](double fraction, int index) {
                    // Everything the queued call needs is copied, because the worker's job may be
                    // gone by the time it runs.
                    post([fraction, index, count = int(j.channels.size()), from = j.from,
                          to = j.to, camera = j.channels[size_t(index)].channel](
                             ClipExportDialog& d) {
                        // fraction covers all cameras, and the bar counts in thousandths: 0.375
                        // sets 375.
                        d.progress_->setValue(int(fraction * 1000));
                        // How far into this camera's stretch the export is.
                        const double own = std::clamp(fraction * count - index, 0.0, 1.0);
                        const int64_t reached = from + int64_t(own * double(to - from));
                        d.status_->setText(QStringLiteral("Exporting camera %1 (%2 of %3): %4")
                                               .arg(camera + 1)
                                               .arg(index + 1)
                                               .arg(count)
                                               .arg(timeText(reached)));
                    });
                },
                cancelled);
            client.close();
        }
        post([outcome, j](ClipExportDialog& d) { d.finish(outcome, j); });
    });
}

void ClipExportDialog::finish(const archive::ClipExport::Outcome& outcome,
                              const archive::ClipJob& job) {
    // Set first, so running() is already false for the slots of exportFinished, which may then
    // start another export or close the dialog.
    finished_ = true;
    setRunning(false);
    using Result = archive::ArchiveReader::Result;
    QString text;
    bool done = false;
    switch (outcome.result) {
        case Result::kDone:
            done = true;
            // The last progress report need not have reached the end, so the bar is filled here.
            progress_->setValue(1000);
            text = QStringLiteral("Exported %1 file(s) to %2 with the manifest %3.")
                       .arg(outcome.files.size())
                       .arg(folder_->text(),
                            QFileInfo(QString::fromStdString(job.manifestPath)).fileName());
            break;
        case Result::kCancelled:
            progress_->setValue(0);
            text = QStringLiteral("Export cancelled: no file was written.");
            break;
        case Result::kNoData:
            text = QStringLiteral("No data in that range.");
            break;
        case Result::kFailed:
            // An outcome without a reason still gets a text, so the status line is not left blank.
            text = QString::fromStdString(outcome.error.empty() ? "Export failed" : outcome.error);
            break;
    }
    status_->setText(text);
    emit exportFinished(done, text);
}

void ClipExportDialog::stopWorker() {
    // The flag goes up before the join, so a running export is asked to end rather than waited
    // out. Without a thread to join, only the flag is set.
    cancelled_ = true;
    if (worker_.joinable()) worker_.join();
}

void ClipExportDialog::reject() {
    // The Cancel button, Escape and the window's close button all come through here. While an
    // export runs they only raise the flag and the dialog stays open; once finish() has run, the
    // next call closes it.
    if (running()) {
        // Cancel: the worker removes what it wrote and posts its end.
        cancelled_ = true;
        status_->setText(QStringLiteral("Cancelling…"));
        return;
    }
    QDialog::reject();
}
