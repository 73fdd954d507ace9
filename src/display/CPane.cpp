/*
 * Paints one video tile from pictures that arrive on other threads. The frame path calls
 * pictureReady, which counts the picture and queues a repaint; paintEvent later has the renderer
 * capture the picture under the frame path's lock, draws it once the lock is free, and puts the
 * captions over it. The setters store state for the next paint and call update, while mouse, wheel
 * and keys change the zoom or the selection or emit signals. Apart from the two atomics and the
 * frame path, the pane's fields have no lock and belong to the user-interface thread.
 */
#include "display/CPane.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "display/PaneCaptions.h"
#include "display/PaneOverlay.h"
#include "display/PictureFit.h"
#include "foundation/SafeFile.h"
#include "foundation/ScopedLock.h"
#include "media/BmpWriter.h"

namespace {

using PaneLock = Zu::ScopedLock<std::mutex>;

constexpr int kDragThreshold = 4;  // pixels the pointer moves before a press pans

// The renderer of `kind`, or GDI with the reason on standard output.
std::unique_ptr<PaneRenderer> makeRenderer(int paneIndex, RendererKind kind,
                                           const PaneRendererFactory& factory) {
    std::string whyNot;
    std::unique_ptr<PaneRenderer> r =
        factory ? factory(kind, &whyNot) : makePaneRenderer(kind, &whyNot);
    if (r) return r;
    printf("CPane::CPane pane %d: %s renderer unavailable (%s), using GDI\n", paneIndex + 1,
           kind == RendererKind::DirectDraw ? "DirectDraw" : "GDI", whyNot.c_str());
    fflush(stdout);
    return makePaneRenderer(RendererKind::Gdi, nullptr);
}

QRect toQRect(const display::PaneRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

// The initialisers run in the order the class declares the fields: framePath_ needs the bits per
// pixel of renderer_, so renderer_ must stay declared before it.
CPane::CPane(int paneIndex, RendererKind kind, QWidget* parent, const PaneRendererFactory& factory)
    : QWidget(parent),
      paneIndex_(paneIndex),
      renderer_(makeRenderer(paneIndex, kind, factory)),
      framePath_(paneIndex, renderer_->bitsPerPixel()) {
    framePath_.setSinks(this, nullptr, nullptr);
    // Qt erases nothing before a paint with these two attributes, so paintPicture has to cover the
    // whole pane itself, margins included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    font_.setFamilies({"Arial", "Liberation Sans", "DejaVu Sans"});
    font_.setStyleHint(QFont::SansSerif);
    font_.setPixelSize(16);
    font_.setBold(true);
    updateAccessibleName();
}

CPane::~CPane() {
    // No frame reaches this pane (or its picture sink) from here on; a decode
    // in progress ends first.
    framePath_.close();
    framePath_.setSinks(nullptr, nullptr, nullptr);
}

void CPane::setFrameSinks(media::AudioSink* audio, media::RecorderSink* recorder) {
    framePath_.setSinks(this, audio, recorder);
}

void CPane::reset() {
    framePath_.reset();
    hidden_ = disabled_ = audio_ = false;
    name_.clear();
    statusCaption_.clear();
    statusLines_.clear();
    notice_.set({});
    setEmergency(QString(), false);
    zoom_.reset();
    renderer_->release();
    timeValid_ = false;
    updateAccessibleName();
    update();
}

void CPane::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    update();
}

// The frame path is told to ignore new frames, and hidden_ keeps paintPicture from drawing and
// savePicture from writing a picture decoded before the camera was hidden.
void CPane::setCameraHidden(bool on) {
    framePath_.setHidden(on);
    hidden_ = on;
    if (on) renderer_->release();
    update();
}

void CPane::setCameraDisabled(bool on) {
    framePath_.setDisabled(on);
    disabled_ = on;
    update();
}

void CPane::setAudioMark(bool on) {
    audio_ = on;
    update();
}

void CPane::setCameraName(const QString& name) {
    name_ = name;
    updateAccessibleName();
    update();
}

void CPane::setCameraNameColor(const QColor& color) {
    nameColor_ = color;
    update();
}

void CPane::setShowCameraName(bool on) {
    showName_ = on;
    update();
}

void CPane::setShowEvent(bool on) {
    showEvent_ = on;
    update();
}

void CPane::setShowDateTime(bool on) {
    showDateTime_ = on;
    update();
}

void CPane::setScreenMode(int mode) {
    if (!display::validScreenMode(mode)) return;
    screenMode_ = mode;
    update();
}

void CPane::setStatusCaption(const QString& text) {
    statusCaption_ = text;
    update();
}

void CPane::setStatusLine(const QString& text, bool add) {
    if (add)
        statusLines_.append(text);
    else
        statusLines_.removeOne(text);
    update();
}

void CPane::setNoLeftBorder(bool on) {
    if (noLeftBorder_ == on) return;
    noLeftBorder_ = on;
    update();
}

void CPane::setNoTopBorder(bool on) {
    if (noTopBorder_ == on) return;
    noTopBorder_ = on;
    update();
}

// The lock is a std::mutex, which one thread must not take twice: do not call this, frameInfo or
// pictureRect while holding it, for example from pictureReady.
bool CPane::hasPicture() const {
    PaneLock guard(framePath_.lock());
    return framePath_.hasPicture();
}

media::FrameInfo CPane::frameInfo() const {
    PaneLock guard(framePath_.lock());
    return framePath_.frameInfo();
}

bool CPane::savePicture(const std::string& path, std::string* why) {
    if (path.empty() || hidden_) return false;
    std::vector<uint8_t> bytes;
    {
        // The file is made from a whole picture; the write itself (with its
        // flush to disk) runs after the lock is released.
        PaneLock guard(framePath_.lock());
        const media::PanePicture& pic = framePath_.picture();
        bytes = media::encodeBmp(pic.data(), pic.width(), pic.height(), pic.bitsPerPixel(),
                                 size_t(pic.pitch()));
    }
    // An empty result writes no file. This return and the one for an empty path or a hidden camera
    // leave *why untouched; it is set when the write fails.
    if (bytes.empty()) return false;
    const int error = Zu::SafeFile::writeAtomically(path, std::string(bytes.begin(), bytes.end()), 0644);
    if (error != 0 && why) *why = Zu::SafeFile::errorText(error);
    return error == 0;
}

void CPane::requestRepaint() {
    // If three pictures arrive before the user-interface thread runs the queued call, the first
    // finds false and queues it, the other two find true and leave, and one repaint serves all
    // three. Since the pane is the call's context object, Qt drops a call still queued when the
    // pane is destroyed.
    if (repaintPending_.exchange(true, std::memory_order_acq_rel)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPending_.store(false, std::memory_order_release);
            update();
        },
        Qt::QueuedConnection);
}

void CPane::pictureReady(int, const media::FrameInfo&) {
    // Counted before the repaint is requested, so the paint that follows checks its notice against
    // a count that includes this picture.
    pictures_.fetch_add(1, std::memory_order_relaxed);
    requestRepaint();
}

void CPane::resetZoom() {
    zoom_.reset();
    update();
}

void CPane::updateAccessibleName() {
    QString text = QStringLiteral("Pane %1").arg(paneIndex_ + 1);
    if (!name_.isEmpty()) text += QLatin1Char(' ') + name_;
    if (notice_.active()) text += QStringLiteral(", ") + QString::fromStdString(notice_.spoken());
    setAccessibleName(text);
}

void CPane::setConnectionNotice(const QStringList& lines) {
    std::vector<std::string> texts;
    for (const QString& line : lines) texts.push_back(line.toStdString());
    if (!notice_.set(std::move(texts))) return;
    updateAccessibleName();
    update();
}

void CPane::holdConnectionNoticeUntilNewPicture() {
    notice_.holdUntilNewPicture(pictures_.load(std::memory_order_relaxed));
}

display::PaneRect CPane::pictureRect() const {
    const media::FrameInfo info = frameInfo();
    return display::fitPicture(screenMode_, width(), height(), info.width, info.height);
}

// The picture or the background. The picture memory is read under the pane's
// lock, only for as long as the renderer takes to capture it.
void CPane::paintPicture(QPainter& p, bool* showPicture, media::FrameInfo* info) {
    const QRect all = rect();
    QRect dest;
    bool captured = false;
    {
        const auto start = std::chrono::steady_clock::now();
        // The frame information, the picture and the decision to show it are read in one hold of
        // the lock, so the captions belong to the picture drawn with them.
        PaneLock guard(framePath_.lock());
        *info = framePath_.frameInfo();
        *showPicture = framePath_.hasPicture() && !hidden_;
        const media::PanePicture& pic = framePath_.picture();
        if (*showPicture && pic.data() && pic.width() > 0 && pic.height() > 0) {
            dest = toQRect(display::fitPicture(screenMode_, all.width(), all.height(), pic.width(),
                                               pic.height()));
            if (!dest.isEmpty()) {
                renderer_->capture(pic, zoom_.source(pic.width(), pic.height()), dest);
                captured = true;
            }
        }
        const auto held = std::chrono::steady_clock::now() - start;
        stats_.lockHeld += held;
        if (held > stats_.maxLockHeld)
            stats_.maxLockHeld = std::chrono::duration_cast<std::chrono::nanoseconds>(held);
    }
    // Drawing works from what the renderer captured, after the lock is released, so it does not
    // hold up the delivering threads. Without a capture in this paint, or when draw fails, the
    // whole pane becomes background.
    if (!captured || !renderer_->draw(p, dest)) {
        p.fillRect(all, background_);
        return;
    }
    if (dest == all) return;
    // The parts of the pane the picture leaves free.
    p.fillRect(QRect(0, 0, all.width(), dest.top()), background_);
    // QRect::bottom is the last row inside the rectangle, hence the ones. In a pane 300 high with
    // the picture at top 25 and 250 high, bottom is 274, and this strip starts at 275 and is 300 -
    // 274 - 1 = 25 high.
    p.fillRect(QRect(0, dest.bottom() + 1, all.width(), all.height() - dest.bottom() - 1),
               background_);
    p.fillRect(QRect(0, dest.top(), dest.left(), dest.height()), background_);
    p.fillRect(QRect(dest.right() + 1, dest.top(), all.width() - dest.right() - 1, dest.height()),
               background_);
}

void CPane::paintOverlays(QPainter& p, bool showPicture, const media::FrameInfo& info) {
    display::PaneOverlay::State s;
    s.size = size();
    s.font = font_;
    s.noTopBorder = noTopBorder_;
    s.noLeftBorder = noLeftBorder_;
    s.selected = selected_;
    s.keyboardFocus = keyboardFocus_;
    s.hidden = hidden_;
    s.disabled = disabled_;
    s.showPicture = showPicture;
    s.showName = showName_;
    s.showEvent = showEvent_;
    s.showDateTime = showDateTime_;
    s.name = name_;
    s.nameColor = nameColor_;
    s.event = info.event;
    if (showPicture && showDateTime_) {
        // The text is made again only when the second changes, so at 25 pictures a second about 24
        // paints in 25 reuse it. timeValid_ forces a new text for the first caption and after
        // reset, when timeSeconds_ might equal the new second by chance.
        if (!timeValid_ || timeSeconds_ != uint32_t(info.time.seconds())) {
            timeText_ = QString::fromStdString(display::captionTime(info.time));
            timeSeconds_ = uint32_t(info.time.seconds());
            timeValid_ = true;
        }
        s.dateTime = timeText_;
    }
    s.audio = audio_;
    s.statusCaption = statusCaption_;
    s.statusLines = statusLines_;
    for (const std::string& line : notice_.lines()) s.connectionNotice << QString::fromStdString(line);
    s.emergency = emergency_;
    s.flashOn = flashOn_;
    s.recording = recording_;
    if (recording_)
        s.recordingSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - recordingStart_)
                                 .count();
    display::PaneOverlay::paint(p, s);
}

// Calls may overlap: a second caption replaces the first, and taking back the first then matches
// neither test and leaves the second flashing. An empty caption, as reset passes, takes back
// whichever is showing.
void CPane::setEmergency(const QString& caption, bool on) {
    if (on) {
        emergency_ = caption;
        if (!flashTimer_) {
            flashTimer_ = new QTimer(this);
            flashTimer_->setInterval(500);
            connect(flashTimer_, &QTimer::timeout, this, &CPane::flash);
        }
        // Starting a running timer restarts its interval, so a new call shows lit for a full 500
        // ms before flash first turns it off.
        flashOn_ = true;
        flashTimer_->start();
    } else if (caption.isEmpty() || caption == emergency_) {
        emergency_.clear();
        flashOn_ = false;
        if (flashTimer_) flashTimer_->stop();
    }
    update();
}

void CPane::flash() {
    flashOn_ = !flashOn_;
    update();
}

void CPane::setRecording(bool on, std::chrono::steady_clock::time_point start) {
    recording_ = on;
    recordingStart_ = start;
    update();
}

namespace {
CPane::PaintObserver& paintObserver() {
    static CPane::PaintObserver observer;
    return observer;
}
}  // namespace

void CPane::setPaintObserver(PaintObserver observer) { paintObserver() = std::move(observer); }

void CPane::paintEvent(QPaintEvent*) {
    ++stats_.paints;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        ++stats_.paintsOffUiThread;
    QPainter p(this);
    bool showPicture = false;
    media::FrameInfo info;
    paintPicture(p, &showPicture, &info);
    // showsOver can end a notice that was held for a newer picture; the accessible name mentions
    // the notice, so it is rebuilt when that happens.
    const bool noticeBefore = notice_.active();
    // A camera whose recorder is away: its last picture dimmed under the notice.
    if (notice_.showsOver(pictures_.load(std::memory_order_relaxed)))
        p.fillRect(rect(), QColor(0, 0, 0, 150));
    if (noticeBefore != notice_.active()) updateAccessibleName();
    paintOverlays(p, showPicture, info);
    if (showPicture && paintObserver()) paintObserver()(paneIndex_, info);
}

// Shared by the mouse and the space key. The selection changes before clicked is emitted, so a
// directly connected slot sees the new state; a pane that is not selectable still emits the
// signal.
void CPane::toggleFromClick() {
    if (selectable_) setSelected(!selected_);
    emit clicked(paneIndex_);
}

void CPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    panned_ = false;
    pressPos_ = lastDragPos_ = event->position().toPoint();
}

void CPane::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !zoom_.zoomed()) return;
    const QPoint pos = event->position().toPoint();
    // The distance is horizontal plus vertical: 2 across and 1 down make 3 and still count as a
    // click, 2 and 2 start a pan. lastDragPos_ stays at the press until then, so the first pan
    // makes up the whole distance; afterwards smaller moves count too.
    if (!panned_ && (pos - pressPos_).manhattanLength() < kDragThreshold) return;
    panned_ = true;
    zoom_.pan(pos.x() - lastDragPos_.x(), pos.y() - lastDragPos_.y(), pictureRect());
    lastDragPos_ = pos;
    update();
}

void CPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasPan = panned_;
    pressed_ = panned_ = false;
    // A drag that panned the zoomed picture is not a click.
    if (!wasPan) toggleFromClick();
}

// Qt sends this in place of the second press, so it prepares the drag state itself. The release
// before it and the one after it each toggle a selectable pane, which leaves the selection as it
// was.
void CPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    pressed_ = true;
    panned_ = false;
    pressPos_ = lastDragPos_ = event->position().toPoint();
    if (event->modifiers() & Qt::ControlModifier) {
        resetZoom();
        return;
    }
    emit doubleClicked(paneIndex_);
}

void CPane::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 units for one notch of a common wheel; a finer one that sends 30 zooms by 0.25
    // notch. A purely horizontal turn gives 0 and is ignored, so the parent can have it.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    const QPointF pos = event->position();
    zoom_.zoomAt(notches, pos.x(), pos.y(), pictureRect());
    update();
    event->accept();
}

void CPane::keyPressEvent(QKeyEvent* event) {
    const display::PaneRect dest = pictureRect();
    const double cx = dest.x + dest.width / 2.0, cy = dest.y + dest.height / 2.0;
    // An eighth of the shorter side, but at least 8 pixels: 60 for a pane of 640 by 480, 8 for one
    // only 48 high.
    const int step = std::max(8, std::min(width(), height()) / 8);
    switch (event->key()) {
        case Qt::Key_Space:
            toggleFromClick();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit doubleClicked(paneIndex_);
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoom_.zoomAt(1, cx, cy, dest);
            break;
        case Qt::Key_Minus:
            zoom_.zoomAt(-1, cx, cy, dest);
            break;
        case Qt::Key_0:
            zoom_.reset();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Without zoom there is nothing to pan; the base class lets the arrow key go on to the
            // parent widget.
            if (!zoom_.zoomed()) {
                QWidget::keyPressEvent(event);
                return;
            }
            // The signs follow the mouse drag: Left pans like a pointer dragged to the right, Up
            // like one dragged down.
            zoom_.pan(event->key() == Qt::Key_Left    ? step
                      : event->key() == Qt::Key_Right ? -step
                                                      : 0,
                      event->key() == Qt::Key_Up     ? step
                      : event->key() == Qt::Key_Down ? -step
                                                     : 0,
                      dest);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    update();
}

void CPane::contextMenuEvent(QContextMenuEvent* event) {
    // A menu asked for by keyboard opens at the middle of the pane, since the mouse pointer may be
    // elsewhere.
    const QPoint global = event->reason() == QContextMenuEvent::Mouse
                              ? event->globalPos()
                              : mapToGlobal(rect().center());
    emit contextMenuRequested(paneIndex_, global);
}

void CPane::focusInEvent(QFocusEvent* event) {
    // Only focus that came by Tab, Backtab or a shortcut is marked; a click on the pane gives it
    // the focus without the mark.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason ||
                     event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    if (keyboardFocus_) update();
    QWidget::focusInEvent(event);
}

void CPane::focusOutEvent(QFocusEvent* event) {
    if (keyboardFocus_) {
        keyboardFocus_ = false;
        update();
    }
    QWidget::focusOutEvent(event);
}
