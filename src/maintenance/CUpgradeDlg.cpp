#include "maintenance/CUpgradeDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "maintenance/MaintenanceTexts.h"
#include "maintenance/SessionUpgradeChannel.h"

namespace {

// The waiting bar moves 15 of 1500 every 15 ms, so one sweep takes 100 ticks, about 1.5 seconds.
constexpr int kAnimationRange = 1500;
constexpr int kAnimationStep = 15;
constexpr int kAnimationMs = 15;

// Strips the mnemonic marker so that a screen reader gets plain words: "&Close" becomes "Close".
QString visibleText(const QString& caption) {
    QString t = caption;
    return t.remove('&');
}

}  // namespace

// The transfer's status and progress, turned into queued calls onto the
// dialog. Runs on the worker's thread.
class CUpgradeDlg::Bridge : public maintenance::FirmwareUpgrade::Observer {
  public:
    // The plain pointer holds because the dialog's destructor joins the worker before the bridge
    // goes. Calls still queued then are dropped by Qt, as the dialog is their context object.
    explicit Bridge(CUpgradeDlg* dialog) : dialog_(dialog) {}
    void upgradeStatus(const std::string& text) override {
        // Converted to an own copy, since the queued call runs after this reference may have
        // ended.
        const QString t = QString::fromStdString(text);
        CUpgradeDlg* d = dialog_;
        QMetaObject::invokeMethod(
            d, [d, t] { d->setStatus(t); }, Qt::QueuedConnection);
    }
    void upgradeProgress(int percent) override {
        CUpgradeDlg* d = dialog_;
        QMetaObject::invokeMethod(
            d, [d, percent] { d->setProgress(percent); }, Qt::QueuedConnection);
    }
    // Called by the thread after run() has returned. Queued calls from one thread to one object
    // keep their order, so transferEnded() runs after every status and progress report of that
    // transfer.
    void finished(maintenance::FirmwareUpgrade::Result result) {
        CUpgradeDlg* d = dialog_;
        QMetaObject::invokeMethod(
            d, [d, result] { d->transferEnded(int(result)); }, Qt::QueuedConnection);
    }

  private:
    CUpgradeDlg* dialog_;
};

CUpgradeDlg::CUpgradeDlg(ServerSession& session, const QString& serverName, const QString& address,
                         MaintenancePrompt prompt, QWidget* parent)
    : CUpgradeDlg(
          [&session]() -> std::unique_ptr<maintenance::UpgradeChannel> {
              return std::make_unique<maintenance::SessionUpgradeChannel>(session);
          },
          serverName, address, std::move(prompt), parent) {
    setCurrentFirmware(QString::fromStdString(session.firmware()));
}

CUpgradeDlg::CUpgradeDlg(ChannelFactory channels, const QString& serverName, const QString& address,
                         MaintenancePrompt prompt, QWidget* parent)
    : QDialog(parent),
      channels_(std::move(channels)),
      serverName_(serverName),
      address_(address),
      prompt_(prompt.completed(this)),
      flow_(serverName.toStdString()),
      bridge_(std::make_unique<Bridge>(this)) {
    build();
}

// Blocks until the worker is through: it still uses the bridge and the channel, and destroying a
// joinable std::thread would terminate the program.
CUpgradeDlg::~CUpgradeDlg() {
    joinWorker();
}

void CUpgradeDlg::joinWorker() {
    // Join before reset, because the worker holds a raw pointer to the channel. Without a running
    // worker this does nothing harmful, and afterwards joinable() is false, which start() and
    // updateButtons() test.
    if (worker_.joinable()) worker_.join();
    channel_.reset();
}

void CUpgradeDlg::build() {
    setWindowTitle(maintenance::text::kUpgradeTitle);

    // Which recorder this is and what it runs now, before anything is sent.
    auto* recorderLabel = new QLabel(tr("Recorder"), this);
    recorder_ = new QLabel(address_.isEmpty() || address_ == serverName_
                               ? serverName_
                               : tr("%1 (%2)").arg(serverName_, address_),
                           this);
    recorder_->setTextFormat(Qt::PlainText);  // a name the recorder or the user chose
    recorder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recorder_->setAccessibleName(tr("Recorder"));
    recorderLabel->setBuddy(recorder_);
    auto* currentLabel = new QLabel(tr("Current firmware"), this);
    currentFirmware_ = new QLabel(this);
    currentFirmware_->setTextFormat(Qt::PlainText);
    currentFirmware_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    currentFirmware_->setAccessibleName(tr("Current firmware"));
    currentLabel->setBuddy(currentFirmware_);
    setCurrentFirmware(QString());

    auto* kernelLabel = new QLabel(tr("Kernel"), this);
    kernel_ = new QLineEdit(this);
    kernel_->setAccessibleName(tr("Kernel"));
    kernelLabel->setBuddy(kernel_);
    kernelBrowse_ = new QPushButton("...", this);
    kernelBrowse_->setAccessibleName(tr("Browse Kernel"));
    kernelBrowse_->setToolTip(tr("Browse Kernel"));
    auto* firmwareLabel = new QLabel(tr("Firmware"), this);
    firmware_ = new QLineEdit(this);
    firmware_->setAccessibleName(tr("Firmware"));
    firmwareLabel->setBuddy(firmware_);
    firmwareBrowse_ = new QPushButton("...", this);
    firmwareBrowse_->setAccessibleName(tr("Browse Firmware"));
    firmwareBrowse_->setToolTip(tr("Browse Firmware"));

    status_ = new QLabel(maintenance::text::kSelectUpgradeFile, this);
    status_->setAccessibleName(tr("Status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(status_->fontMetrics().height() * 2);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(tr("Progress"));
    progress_->setVisible(false);

    startButton_ = new QPushButton(maintenance::text::kStart, this);
    startButton_->setAccessibleName(visibleText(maintenance::text::kStart));
    startButton_->setDefault(true);
    closeButton_ = new QPushButton(tr("&Close"), this);
    closeButton_->setAccessibleName(tr("Close"));

    const int browseWidth = fontMetrics().horizontalAdvance("...") + 24;
    kernelBrowse_->setFixedWidth(browseWidth);
    firmwareBrowse_->setFixedWidth(browseWidth);

    auto* files = new QGridLayout;
    files->addWidget(recorderLabel, 0, 0);
    files->addWidget(recorder_, 0, 1, 1, 2);
    files->addWidget(currentLabel, 1, 0);
    files->addWidget(currentFirmware_, 1, 1, 1, 2);
    files->addWidget(kernelLabel, 2, 0);
    files->addWidget(kernel_, 2, 1);
    files->addWidget(kernelBrowse_, 2, 2);
    files->addWidget(firmwareLabel, 3, 0);
    files->addWidget(firmware_, 3, 1);
    files->addWidget(firmwareBrowse_, 3, 2);
    files->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(startButton_);
    buttons->addWidget(closeButton_);

    auto* top = new QVBoxLayout(this);
    top->addLayout(files);
    top->addSpacing(6);
    top->addWidget(status_);
    top->addWidget(progress_);
    top->addStretch(1);
    top->addLayout(buttons);

    setTabOrder(kernel_, kernelBrowse_);
    setTabOrder(kernelBrowse_, firmware_);
    setTabOrder(firmware_, firmwareBrowse_);
    setTabOrder(firmwareBrowse_, startButton_);
    setTabOrder(startButton_, closeButton_);
    resize(480, 240);

    animation_ = new QTimer(this);
    animation_->setInterval(kAnimationMs);
    connect(animation_, &QTimer::timeout, this, &CUpgradeDlg::animate);
    connect(kernelBrowse_, &QPushButton::clicked, this, [this] { browse(kernel_, tr("Kernel")); });
    connect(firmwareBrowse_, &QPushButton::clicked, this,
            [this] { browse(firmware_, tr("Firmware")); });
    connect(startButton_, &QPushButton::clicked, this, &CUpgradeDlg::start);
    connect(closeButton_, &QPushButton::clicked, this, &CUpgradeDlg::reject);
}

void CUpgradeDlg::setFiles(const QString& kernelPath, const QString& firmwarePath) {
    kernel_->setText(kernelPath);
    firmware_->setText(firmwarePath);
}

void CUpgradeDlg::setCurrentFirmware(const QString& version) {
    currentFirmware_->setText(version.isEmpty() ? tr("unknown") : version);
}

void CUpgradeDlg::browse(QLineEdit* edit, const QString& title) {
    // The chooser opens in the folder of the file already entered, "/data/fw/kernel.bin" giving
    // "/data/fw", or else in the working folder. An empty answer leaves the field as it was.
    const QString start =
        edit->text().isEmpty() ? QDir::currentPath() : QFileInfo(edit->text()).absolutePath();
    const QString path = prompt_.chooseFile(title, start);
    if (!path.isEmpty()) edit->setText(path);
}

void CUpgradeDlg::start() {
    // Both tests matter: the thread stays joinable until transferEnded() has joined it, and
    // assigning to a joinable std::thread terminates the program.
    if (!flow_.startEnabled() || worker_.joinable()) return;
    maintenance::UpgradeFiles files;
    // A field holding only blanks becomes an empty path, which means that this file is left out.
    files.kernel = kernel_->text().trimmed().toStdString();
    files.firmware = firmware_->text().trimmed().toStdString();
    const std::string problem = maintenance::checkUpgradeFiles(files);
    if (!problem.empty()) {
        prompt_.message(QString::fromStdString(problem));
        return;
    }
    if (!prompt_.question(maintenance::text::kAskUpgrade)) return;

    flow_.transferStarted();
    // A text left from an earlier round must not be taken for this transfer's result.
    earlyResultMessage_.clear();
    animation_->stop();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setVisible(true);
    updateButtons();
    channel_ = channels_();
    // The thread borrows the channel and the bridge, which live until joinWorker(), but gets its
    // own copies of the paths and the opener, so later changes in the dialog cannot reach it.
    maintenance::UpgradeChannel* channel = channel_.get();
    Bridge* bridge = bridge_.get();
    const maintenance::UpgradeOpener opener = opener_;
    worker_ = std::thread([files, channel, bridge, opener] {
        // The worker's thread: the whole transfer, then one queued call.
        const auto result = maintenance::FirmwareUpgrade::run(files, *channel, *bridge, opener);
        bridge->finished(result);
    });
}

void CUpgradeDlg::transferEnded(int result) {
    joinWorker();
    const auto outcome = maintenance::FirmwareUpgrade::Result(result);
    std::string message;
    const bool resultWaiting = !earlyResultMessage_.isEmpty();
    flow_.transferEnded(outcome, &message);
    emit transferFinished(result);
    if (!message.empty()) prompt_.message(QString::fromStdString(message));
    if (flow_.animating()) {
        setStatus(maintenance::text::kWaiting);
        progress_->setRange(0, kAnimationRange);
        progress_->setValue(0);
        animation_->start();
    } else if (resultWaiting && (outcome == maintenance::FirmwareUpgrade::Result::Sent ||
                                 outcome == maintenance::FirmwareUpgrade::Result::Answered)) {
        // The result came while the last bytes were being finished.
        maintenance::UpgradeFlow::ResultView view;
        view.message = earlyResultMessage_.toStdString();
        view.progress = flow_.phase() == maintenance::UpgradeFlow::Phase::Succeeded ? 100 : 0;
        showResult(view);
    }
    earlyResultMessage_.clear();
    updateButtons();
}

// A view without a progress value is not to be shown yet; its text is kept, a later one replacing
// it, and transferEnded() picks it up.
void CUpgradeDlg::showUpgradeResult(int status) {
    const maintenance::UpgradeFlow::ResultView view = flow_.result(uint8_t(status));
    if (!view.progress) {
        earlyResultMessage_ = QString::fromStdString(view.message);
        return;
    }
    showResult(view);
}

// view.progress must be set, as both callers ensure. The range goes back to 0 to 100 first,
// because 100 within the animation's 1500 would look almost empty. The prompt comes last, when the
// widgets already show the result.
void CUpgradeDlg::showResult(const maintenance::UpgradeFlow::ResultView& view) {
    animation_->stop();
    progress_->setRange(0, 100);
    progress_->setValue(*view.progress);
    progress_->setVisible(true);
    const QString message = QString::fromStdString(view.message);
    setStatus(message);
    updateButtons();
    prompt_.message(message);
}

void CUpgradeDlg::setStatus(const QString& text) {
    status_->setText(text);
    emit statusChanged(text);
}

void CUpgradeDlg::setProgress(int percent) {
    // Percent values fit only the range that start() sets, so outside the transfer they are
    // ignored.
    if (flow_.phase() != maintenance::UpgradeFlow::Phase::Transferring) return;
    progress_->setValue(percent);
}

void CUpgradeDlg::animate() {
    if (!flow_.animating()) {
        animation_->stop();
        return;
    }
    // Wraps before the end: 1485 + 15 = 1500 gives 0, so the bar never looks complete while
    // waiting.
    progress_->setValue((progress_->value() + kAnimationStep) % kAnimationRange);
}

void CUpgradeDlg::updateButtons() {
    // The flow may allow a start while the thread is not yet joined; the inputs stay disabled
    // until both agree.
    const bool idle = flow_.startEnabled() && !worker_.joinable();
    const QString caption = QString::fromStdString(flow_.startCaption());
    startButton_->setText(caption);
    startButton_->setAccessibleName(visibleText(caption));
    startButton_->setEnabled(idle);
    const bool transferring = flow_.phase() == maintenance::UpgradeFlow::Phase::Transferring;
    // Close depends on the phase alone, so it can be enabled while Start and the file fields are
    // not.
    closeButton_->setEnabled(!transferring);
    kernel_->setEnabled(idle);
    firmware_->setEnabled(idle);
    kernelBrowse_->setEnabled(idle);
    firmwareBrowse_->setEnabled(idle);
}

void CUpgradeDlg::done(int) {
    // The transfer runs to its end first: its bytes are under way.
    if (flow_.phase() == maintenance::UpgradeFlow::Phase::Transferring) return;
    // The argument of done() is ignored: the flow decides the outcome. It is stored before
    // QDialog::done() so that closeResult() is right when exec() returns.
    closeResult_ = flow_.close();
    animation_->stop();
    QDialog::done(closeResult_ == maintenance::UpgradeFlow::kSucceeded ? QDialog::Accepted
                                                                       : QDialog::Rejected);
}
