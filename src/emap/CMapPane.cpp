/*
 * Shows one camera in a small movable window with a caption bar, and lets the user record,
 * capture, listen and maximise. Frames enter through putFrame(), pass a gate and go to the inner
 * pane, which has the sound sink and the recorder attached. Camera state, sound and selection are
 * set from outside; clicks on sound, close or the window itself go out as signals and change
 * nothing here until the owner answers through a setter. The recorder is started and stopped with
 * the decode lock taken first and the pane's frame path lock second, an order each place must
 * keep. shutDown() ends recording, sound and frames.
 */
#include "emap/CMapPane.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "display/CPane.h"
#include "display/CaptureName.h"
#include "media/PaneRecorder.h"
#include "display/ViewContext.h"
#include "model/PaneOptions.h"
#include "model/ServerEntry.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The accessible name is copied from the first text, so a button later given a symbol keeps its
// word for screen readers.
QToolButton* barButton(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setFixedHeight(CMapPane::kBarHeight - 4);
    return b;
}

}  // namespace

CMapPane::CMapPane(ViewContext& main, int entryId, int channel, bool pal, QWidget* parent)
    : QFrame(parent),
      main_(main),
      entryId_(entryId),
      channel_(channel),
      soundSink_(main.soundOutput()) {
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("mapVideoWindow"));

    bar_ = new QWidget(this);
    bar_->setFixedHeight(kBarHeight);
    bar_->setObjectName(QStringLiteral("mapVideoCaption"));
    bar_->setCursor(Qt::SizeAllCursor);
    // The bar and the title on it have no mouse code of their own; eventFilter() handles dragging
    // and double-clicks for both.
    bar_->installEventFilter(this);
    auto* icon = new QLabel(bar_);
    icon->setPixmap(ui::icon(QStringLiteral("camera-on")).pixmap(16, 16));
    title_ = new QLabel(bar_);
    title_->setTextFormat(Qt::PlainText);
    title_->installEventFilter(this);
    aviButton_ =
        barButton(bar_, QStringLiteral("AVI"), QStringLiteral("Start or stop recording to AVI"));
    bmpButton_ = barButton(bar_, QStringLiteral("BMP"), QStringLiteral("Save the picture as BMP"));
    soundButton_ =
        barButton(bar_, QStringLiteral("Audio On"), QStringLiteral("Sound of this camera"));
    maxButton_ = barButton(bar_, QStringLiteral("Maximize"), QStringLiteral("Maximize or restore"));
    // The symbol replaces just the visible text; the accessible name remains "Maximize".
    maxButton_->setText(QStringLiteral("\u25A1"));
    closeButton_ =
        barButton(bar_, QStringLiteral("Close"), QStringLiteral("Close the video window"));
    closeButton_->setText(QStringLiteral("\u2715"));
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(4, 1, 2, 1);
    barLayout->setSpacing(2);
    barLayout->addWidget(icon);
    barLayout->addWidget(title_, 1);
    for (QToolButton* b : {aviButton_, bmpButton_, soundButton_, maxButton_, closeButton_})
        barLayout->addWidget(b);

    pane_ = new CPane(
        0, main.paneOptions().useDirectDraw ? RendererKind::DirectDraw : RendererKind::Gdi, this);
    // The pane gets pointers to members of this window, so both sinks must outlive its use of
    // them; shutDown() closes the frame path while they still exist.
    pane_->setFrameSinks(&soundSink_, &recorder_);
    pane_->framePath().setDeinterlace(main.paneOptions().deinterlace);
    // Channels count from 0 here and from 1 in the binding: channel 0 is bound as 1.
    pane_->setBinding(PaneBinding{entryId, channel + 1});
    pane_->setCameraAssigned(true);
    pane_->setShowCameraName(false);
    pane_->setNoLeftBorder(true);
    pane_->setNoTopBorder(true);
    // The same value setSounding(false) uses, so a new window starts without sound.
    soundSink_.setAudioPane(-1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(pane_, 1);
    // The grip stays out of the layout because it lies over the picture; resizeEvent() places it.
    // It has to exist before the first resize event, which uses it unchecked.
    grip_ = new QSizeGrip(this);
    grip_->setAccessibleName(QStringLiteral("Size"));
    resize(kWidth, kBarHeight + (pal ? kPalHeight : kNtscHeight));

    connect(aviButton_, &QToolButton::clicked, this, &CMapPane::toggleRecording);
    connect(bmpButton_, &QToolButton::clicked, this, &CMapPane::snapshot);
    connect(soundButton_, &QToolButton::clicked, this, [this] {
        if (!loggedIn_) {
            inform(QStringLiteral("Not Connected"));
            return;
        }
        // Just a request: the button text and sounding_ change when setSounding() is called.
        emit soundRequested(this, !sounding_);
    });
    connect(maxButton_, &QToolButton::clicked, this, [this] { setMaximised(!maximised_); });
    connect(closeButton_, &QToolButton::clicked, this, [this] { emit closeRequested(this); });
    connect(pane_, &CPane::clicked, this, [this] { emit selectRequested(this); });
    // Runs while a recording is on, to notice one that ended by itself; toggleRecording() starts
    // it.
    recordingWatch_ = new QTimer(this);
    recordingWatch_->setInterval(500);
    connect(recordingWatch_, &QTimer::timeout, this, &CMapPane::checkRecording);
    updateButtons();
}

// Repeating shutDown() after an earlier call does no harm to a recording: recording_ is false by
// then and the recorder is left alone.
CMapPane::~CMapPane() {
    shutDown();
}

void CMapPane::putFrame(uint16_t codec, const CDataHdr& header, uint8_t* payload, size_t size) {
    // The gate decides by the frame's time and whether it is a key frame. A refused frame is
    // dropped before the pane sees it.
    if (!gate_.admit(header.timeSeconds(), header.timeMicroseconds(), header.isKeyFrame())) return;
    pane_->framePath().putFrame(codec, header, payload, size);
}

void CMapPane::setCaption(const QString& server, const QString& camera) {
    const QString text = QStringLiteral("%1 - %2").arg(server, camera);
    title_->setText(text);
    setWindowTitle(text);
    setAccessibleName(text);
    pane_->setCameraName(camera);
}

QString CMapPane::caption() const {
    return title_->text();
}

// The pane's setters are called on a real change only, so repeating the same state does not
// disturb it. The pane stores the opposite sense: mayView false means hidden true.
void CMapPane::setCameraState(bool loggedIn, bool mayView, bool enabled, bool hasSound) {
    loggedIn_ = loggedIn;
    mayView_ = mayView;
    enabled_ = enabled;
    hasSound_ = hasSound;
    if (pane_->cameraHidden() != !mayView) pane_->setCameraHidden(!mayView);
    if (pane_->cameraDisabled() != !enabled) pane_->setCameraDisabled(!enabled);
    updateButtons();
}

void CMapPane::updateButtons() {
    // Recording and capture need all three conditions, and sound also needs a camera that has it:
    // a usable camera without sound leaves AVI and BMP enabled and the sound button grey.
    const bool usable = loggedIn_ && mayView_ && enabled_;
    aviButton_->setEnabled(usable);
    bmpButton_->setEnabled(usable);
    soundButton_->setEnabled(usable && hasSound_);
}

void CMapPane::setMaximised(bool on) {
    // Without a parent there is no area to fill, so the call is ignored, as is one that asks for
    // the present state.
    if (on == maximised_ || !parentWidget()) return;
    // Set before the geometry changes because resizeEvent() reads it: filling the parent then does
    // not count as a move by the user.
    maximised_ = on;
    if (on) {
        // Must be saved before the next line overwrites it; restoring depends on it.
        normalGeometry_ = geometry();
        setGeometry(parentWidget()->rect());
        grip_->hide();
    } else {
        setGeometry(normalGeometry_);
        grip_->show();
    }
    raise();
    emit maximiseChanged(this, on);
}

void CMapPane::setSounding(bool on) {
    sounding_ = on;
    // The text names what the next click does, not the present state: "Audio Off" while sounding.
    soundButton_->setText(on ? QStringLiteral("Audio Off") : QStringLiteral("Audio On"));
    soundButton_->setAccessibleName(soundButton_->text());
    soundSink_.setAudioPane(on ? 0 : -1);
}

// Sound needs both the owner's word and sounding_, so setSounding() has to come first. It does not
// touch the sink's switch or the mark itself, so a change there shows after the next call here.
void CMapPane::setSoundHeard(bool heard) {
    soundSink_.setSoundOn(heard && sounding_);
    if (pane_->audioMark() != (heard && sounding_)) pane_->setAudioMark(heard && sounding_);
}

void CMapPane::setModel(int model) {
    soundSink_.setModel(model);
}

void CMapPane::setSelected(bool on) {
    selected_ = on;
    pane_->setSelected(on);
    pane_->update();
}

void CMapPane::inform(const QString& text) {
    Prompt::current().inform(this, text);
}

void CMapPane::snapshot() {
    // Looked up by id at each use instead of keeping a pointer, since the entry may be gone; null
    // is treated like a server that is not logged in.
    model::ServerEntry* entry = main_.entryById(entryId_);
    if (!entry || !entry->isLoggedIn()) {
        inform(QStringLiteral("No Live Pane."));
        return;
    }
    if (!pane_->hasPicture()) {
        inform(QStringLiteral("Not connected"));
        return;
    }
    const media::FrameInfo info = pane_->frameInfo();
    const std::string path = main_.captureFolder() + "/" +
                             CaptureName::make(entry->name(), info.channel + 1, info.time) + ".bmp";
    bool saved = false;
    {
        // The lock covers just the saving and is released before the user is told the result.
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        saved = pane_->savePicture(path);
    }
    if (saved)
        main_.notify(QStringLiteral("Captured '%1'").arg(fromStd(path)));
    else
        inform(QStringLiteral("Failed to capture"));
}

void CMapPane::toggleRecording() {
    if (recording_) {
        bool clean = false;
        {
            // The frame path lock keeps a frame from reaching the recorder while it closes the
            // file. Both locks end with the block, before any message appears.
            std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
            std::lock_guard<std::mutex> paneGuard(pane_->framePath().lock());
            clean = recorder_.stop();
        }
        // Cleared even when stopping failed, so the next click starts a new recording and does not
        // try to stop this one again.
        recording_ = false;
        recordingWatch_->stop();
        aviButton_->setDown(false);
        if (clean)
            main_.notify(QStringLiteral("AVI Stop '%1'").arg(fromStd(recordingPath_)));
        else
            inform(QStringLiteral("Failed to save avi file"));
        return;
    }
    model::ServerEntry* entry = main_.entryById(entryId_);
    if (!entry || !entry->isLoggedIn()) {
        inform(QStringLiteral("No Live Pane."));
        return;
    }
    if (!pane_->hasPicture()) {
        inform(QStringLiteral("Not connected"));
        return;
    }
    const media::FrameInfo info = pane_->frameInfo();
    const uint16_t coding = pane_->framePath().coding();
    const SocketClient* command = entry->session().command();
    // Without a command connection the camera's rate is passed as 0, and the rate is worked out
    // from the coding and the measured frames per second as far as that allows.
    const int cameraRate = command ? command->cameraValue(info.channel) : 0;
    const std::optional<int> rate = media::recordingRateCode(coding, cameraRate, info.ips);
    // No rate code means no recording; this is settled before a file is created.
    if (!rate) {
        inform(QStringLiteral("Failed to save avi file"));
        return;
    }
    const std::string path = main_.captureFolder() + "/" +
                             CaptureName::make(entry->name(), info.channel + 1, info.time) + ".avi";
    bool started = false;
    {
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        std::lock_guard<std::mutex> paneGuard(pane_->framePath().lock());
        started = recorder_.start(path, 0, info.channel, coding, info.width, info.height, *rate);
    }
    if (!started) {
        inform(QStringLiteral("Failed to open '%1'").arg(fromStd(path)));
        return;
    }
    // Set after the recorder has started, so a failed start leaves the window idle and the timer
    // stopped.
    recording_ = true;
    recordingPath_ = path;
    recordingWatch_->start();
    main_.notify(QStringLiteral("AVI Start '%1'").arg(fromStd(path)));
}

void CMapPane::checkRecording() {
    // recording_ is what this window believes, isRecording() what the recorder does. They differ
    // when the recorder gave up by itself.
    if (!recording_ || recorder_.isRecording()) return;
    // The writer ended the recording by itself: a write failed.
    const std::vector<std::string> files = recorder_.files();
    {
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        std::lock_guard<std::mutex> paneGuard(pane_->framePath().lock());
        recorder_.stop();
    }
    // State and timer are settled before the message, so a timeout while it is open cannot report
    // the same failure again.
    recording_ = false;
    recordingWatch_->stop();
    inform(QStringLiteral("Recording stopped: the file could not be written (%1)")
               .arg(files.empty() ? QString() : fromStd(files.back())));
}

// Ends the recording before the frame path closes, with the same lock order as elsewhere. No
// message is shown, as the window may be on its way out.
void CMapPane::shutDown() {
    if (recording_) {
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        std::lock_guard<std::mutex> paneGuard(pane_->framePath().lock());
        recorder_.stop();
        recording_ = false;
    }
    if (recordingWatch_) recordingWatch_->stop();
    soundSink_.setSoundOn(false);
    pane_->framePath().close();
}

bool CMapPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_ && watched != title_) return QFrame::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            emit selectRequested(this);
            if (m->button() == Qt::LeftButton && !maximised_) {
                draggingBar_ = true;
                // Keeps the distance from the window's corner to the pointer. With the window at
                // (100, 50) and a press at (530, 310) it is (430, 260); moving the pointer to
                // (560, 330) then puts the window at (130, 70).
                dragFrom_ = m->globalPosition().toPoint() - pos();
            }
            raise();
            return true;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!draggingBar_ || !parentWidget()) return true;
            QPoint to = m->globalPosition().toPoint() - dragFrom_;
            // The caption bar stays reachable inside the map.
            const QRect area = parentWidget()->rect();
            // Leaves about 40 pixels in view at either side: a window 300 wide in a parent 800
            // wide may go from x = -260 to 759.
            to.setX(std::clamp(to.x(), area.left() - width() + 40, area.right() - 40));
            // The inner max keeps the upper bound from falling below the lower one when the parent
            // is shorter than the bar; std::clamp must not be given such a range.
            to.setY(
                std::clamp(to.y(), area.top(), std::max(area.top(), area.bottom() - kBarHeight)));
            move(to);
            return true;
        }
        case QEvent::MouseButtonRelease:
            // Listeners hear of a drag once, at its end, and not for each step.
            if (draggingBar_) {
                draggingBar_ = false;
                emit moved(this);
            }
            return true;
        // Qt sends the second press of a double-click as this event in place of a press, so it
        // starts no drag.
        case QEvent::MouseButtonDblClick:
            setMaximised(!maximised_);
            return true;
        default:
            return QFrame::eventFilter(watched, event);
    }
}

// Presses on the frame itself; those on the caption come through eventFilter() and those on the
// picture through CPane::clicked.
void CMapPane::mousePressEvent(QMouseEvent* event) {
    emit selectRequested(this);
    QFrame::mousePressEvent(event);
}

void CMapPane::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Puts the grip in the bottom right corner and above the pane, which would otherwise cover it.
    grip_->move(width() - grip_->sizeHint().width(), height() - grip_->sizeHint().height());
    grip_->raise();
    // The signal stands for a changed size as well as a changed place. Resizing before the window
    // is shown, or by maximising, is not reported.
    if (!maximised_ && isVisible()) emit moved(this);
}

void CMapPane::keyPressEvent(QKeyEvent* event) {
    // Ctrl+arrows move the window, Ctrl+Shift+arrows size it; Ctrl+F4 closes.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (ctrl && event->key() == Qt::Key_F4) {
        emit closeRequested(this);
        return;
    }
    int dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -10;
            break;
        case Qt::Key_Right:
            dx = 10;
            break;
        case Qt::Key_Up:
            dy = -10;
            break;
        case Qt::Key_Down:
            dy = 10;
            break;
        default:
            break;
    }
    // Ctrl+Left moves the window 10 pixels left, Ctrl+Shift+Left makes it 10 narrower but not
    // below 160. A maximised window leaves these keys to the base class.
    if (ctrl && (dx || dy) && !maximised_) {
        if (shift)
            resize(std::max(160, width() + dx), std::max(kBarHeight + 60, height() + dy));
        else
            move(pos() + QPoint(dx, dy));
        emit moved(this);
        return;
    }
    QFrame::keyPressEvent(event);
}
