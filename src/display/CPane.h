#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "display/PaneConnectionNotice.h"
#include "display/PaneRenderer.h"
#include "display/PaneZoom.h"
#include "display/RendererKind.h"
#include "media/FrameInfo.h"
#include "media/PaneFramePath.h"
#include "media/PictureSink.h"

class QTimer;

// The camera a pane shows: the server entry and the camera number.
struct PaneBinding {
    int entryId = -1;
    int camera = 0;  // counted from 1

    bool operator==(const PaneBinding&) const = default;
};

// One video tile: the last decoded picture of one camera with its captions,
// its state ("DISABLE", "HIDDEN", status lines) and its selection frame. It
// owns the camera's frame path (decoders, picture memory, the pane's lock)
// and is that path's picture sink: a presented picture schedules one
// coalesced repaint on the user-interface thread.
//
// Everything here runs on the user-interface thread, except
// `requestRepaint` and `pictureReady` (any thread) and `framePath().putFrame`
// (the delivering threads).
class CPane : public QWidget, public media::PictureSink {
    Q_OBJECT

  public:
    // Painting statistics, for benchmarks and tests (user-interface thread).
    struct PaintStats {
        uint64_t paints = 0;
        uint64_t paintsOffUiThread = 0;
        std::chrono::nanoseconds lockHeld{0};     // total, while painting
        std::chrono::nanoseconds maxLockHeld{0};  // longest single hold
    };

    static constexpr int kDefaultScreenMode = 2;

    // Measuring (benchmarks, tests): called on the user-interface thread
    // after each paint that showed a picture, with the frame it showed. Set
    // it before panes paint; null turns it off.
    using PaintObserver = std::function<void(int paneIndex, const media::FrameInfo&)>;
    static void setPaintObserver(PaintObserver observer);

    // A pane of `kind`; when that renderer cannot be made (`factory`, the
    // program's own when empty) the pane falls back to GDI and says why on
    // standard output.
    CPane(int paneIndex, RendererKind kind, QWidget* parent = nullptr,
          const PaneRendererFactory& factory = {});
    ~CPane() override;

    // The frame path; the live view hands it frames from the delivering
    // threads. Its picture sink is this pane.
    media::PaneFramePath& framePath() { return framePath_; }
    // Sets the frame path's sound and recording sinks, keeping this pane as
    // its picture sink.
    void setFrameSinks(media::AudioSink* audio, media::RecorderSink* recorder);

    int paneIndex() const { return paneIndex_; }
    RendererKind rendererKind() const { return renderer_->kind(); }
    bool isGdi() const { return renderer_->kind() == RendererKind::Gdi; }
    bool isDirectDraw() const { return renderer_->kind() == RendererKind::DirectDraw; }

    // No picture; camera name, status caption and status lines emptied;
    // hidden, disabled and audio cleared; coding 0; the frame information
    // cleared (the size stays); zoom back to the whole picture. The binding
    // and the camera-assigned flag stay.
    void reset();

    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void setSelectable(bool on) { selectable_ = on; }
    bool isSelectable() const { return selectable_; }
    // A hidden camera (one the user may not see) ignores frames and shows the
    // background with "HIDDEN", never its picture.
    void setCameraHidden(bool on);
    bool cameraHidden() const { return hidden_; }
    // A disabled camera ignores frames and shows "DISABLE".
    void setCameraDisabled(bool on);
    bool cameraDisabled() const { return disabled_; }
    // This pane's sound is being played: shows "A".
    void setAudioMark(bool on);
    bool audioMark() const { return audio_; }
    void setCameraAssigned(bool on) { assigned_ = on; }
    bool cameraAssigned() const { return assigned_; }
    void setCameraName(const QString& name);
    QString cameraName() const { return name_; }
    void setCameraNameColor(const QColor& color);
    QColor cameraNameColor() const { return nameColor_; }
    void setShowCameraName(bool on);
    void setShowEvent(bool on);
    void setShowDateTime(bool on);
    // How the picture fits the pane, 0..3; other values are ignored.
    void setScreenMode(int mode);
    int screenMode() const { return screenMode_; }
    // Drawn bottom right while the pane has a picture.
    void setStatusCaption(const QString& text);
    QString statusCaption() const { return statusCaption_; }
    // Adds a status line, or removes the first one equal to `text`.
    void setStatusLine(const QString& text, bool add);
    QStringList statusLines() const { return statusLines_; }
    // The connection notice over the dimmed picture while the camera's
    // recorder is not connected (PaneConnectionNotice); no lines: none.
    // reset() takes it away.
    void setConnectionNotice(const QStringList& lines);
    // The connection is back: the notice stays until a newer picture comes.
    void holdConnectionNoticeUntilNewPicture();
    const display::PaneConnectionNotice& connectionNotice() const { return notice_; }
    // An emergency call on the camera: its caption in its own colour and
    // size, and the border flashing, until it is taken back (`on` false).
    void setEmergency(const QString& caption, bool on);
    QString emergencyCaption() const { return emergency_; }
    // The pane is being recorded: a red "REC" mark with the time since
    // `start` (the recording's start); false takes it away.
    void setRecording(bool on, std::chrono::steady_clock::time_point start = {});
    bool isRecordingMarked() const { return recording_; }

    // Suppress the white grid line along that edge (panes in the first
    // column or row).
    void setNoLeftBorder(bool on);
    bool noLeftBorder() const { return noLeftBorder_; }
    void setNoTopBorder(bool on);
    bool noTopBorder() const { return noTopBorder_; }

    // The camera shown; the view changes it under the decode lock.
    void setBinding(std::optional<PaneBinding> binding) { binding_ = binding; }
    std::optional<PaneBinding> binding() const { return binding_; }

    // Read under the frame path's lock.
    bool hasPicture() const;
    media::FrameInfo frameInfo() const;

    // Writes the picture as a BMP file (58-byte header, rows bottom-up). False,
    // with no file, when the name is empty, there is no picture memory, the
    // picture size is 0, the camera is hidden or the write fails.
    // False when there is no picture or the file cannot be written (*why,
    // when given, says why: "it is a symbolic link", ...).
    bool savePicture(const std::string& path, std::string* why = nullptr);

    // Schedules one repaint on the user-interface thread. Callable from any
    // thread: calls made before the repaint is scheduled add nothing.
    void requestRepaint();
    // Called by the frame path on the delivering thread, with the pane's lock
    // held: only requests a repaint.
    void pictureReady(int paneIndex, const media::FrameInfo& info) override;

    // The digital zoom (beyond the recorder's own view of the picture).
    const display::PaneZoom& zoom() const { return zoom_; }
    void resetZoom();

    PaintStats paintStats() const { return stats_; }
    void resetPaintStats() { stats_ = PaintStats(); }

  signals:
    // Left button released (after a selectable pane toggled its selection).
    void clicked(int paneIndex);
    // Left button double-click without Ctrl (Ctrl+double-click resets the zoom).
    void doubleClicked(int paneIndex);
    void contextMenuRequested(int paneIndex, const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void paintPicture(QPainter& p, bool* showPicture, media::FrameInfo* info);
    void paintOverlays(QPainter& p, bool showPicture, const media::FrameInfo& info);
    void flash();
    display::PaneRect pictureRect() const;
    void updateAccessibleName();
    void toggleFromClick();

    const int paneIndex_;
    std::unique_ptr<PaneRenderer> renderer_;
    media::PaneFramePath framePath_;
    // True from a repaint request until the queued call runs.
    std::atomic<bool> repaintPending_{false};
    // Pictures presented so far (the delivering threads count them).
    std::atomic<uint64_t> pictures_{0};

    // User-interface thread only from here on.
    bool selected_ = false;
    bool selectable_ = false;
    bool hidden_ = false;
    bool disabled_ = false;
    bool audio_ = false;
    bool assigned_ = false;
    bool showName_ = true;
    bool showEvent_ = true;
    bool showDateTime_ = true;
    bool noLeftBorder_ = false;
    bool noTopBorder_ = false;
    bool keyboardFocus_ = false;
    int screenMode_ = kDefaultScreenMode;
    QString name_;
    QColor nameColor_ = Qt::white;
    QColor background_ = Qt::black;
    QString statusCaption_;
    QStringList statusLines_;
    display::PaneConnectionNotice notice_;
    QString emergency_;
    bool flashOn_ = false;
    QTimer* flashTimer_ = nullptr;  // while an emergency call lasts
    bool recording_ = false;
    std::chrono::steady_clock::time_point recordingStart_{};
    std::optional<PaneBinding> binding_;  // changed by the view under the decode lock
    QFont font_;
    display::PaneZoom zoom_;
    QPoint pressPos_;
    QPoint lastDragPos_;
    bool pressed_ = false;
    bool panned_ = false;
    uint32_t timeSeconds_ = 0;  // the date-time caption last made, and its text
    QString timeText_;
    bool timeValid_ = false;
    PaintStats stats_;
};
