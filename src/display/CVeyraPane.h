#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "display/ReplayGates.h"
#include "display/ViewCameras.h"
#include "media/CDataHdr.h"
#include "media/DecodeLock.h"
#include "media/LatenessGate.h"
#include "media/PaneFramePath.h"
#include "media/PaneSoundSink.h"

class SearchPlayback;
class ViewCapture;

class CPane;
class CPaneLayoutMgr;
class CPaneMgr;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class ViewContext;

namespace model {
class ServerEntry;
}

// A view that shows video: the live view of a monitor, or a search view that
// plays a recorder's archive. It owns a pane manager with 98 panes (each with
// its own frame path), the layout toolbar, the pane commands and context
// menu, the audio pane and the live requests of its panes. The operations
// that put cameras into panes and the layout files are its `cameras()`; BMP
// snapshots and the AVI recording of one pane its `ViewCapture`.
//
// Threads: everything runs on the user-interface thread except putFrame,
// which the connection threads (live frames) and the playback thread call.
class CVeyraPane : public QWidget {
    Q_OBJECT

  public:
    enum class Kind { kLive = 0, kSearch = 1 };
    static constexpr int kPanes = 98;

    using PaneState = ViewCameras::PaneState;

    CVeyraPane(Kind kind, ViewContext& context, QWidget* parent = nullptr);
    ~CVeyraPane() override;

    Kind kind() const { return kind_; }
    bool isSearchView() const { return kind_ == Kind::kSearch; }
    int slot() const { return slot_; }
    void setSlot(int slot) { slot_ = slot; }
    // The monitor frame a view belongs to: -1 for the main window's, 0..8
    // for the frames of monitors 2 to 10. Full screen is the main window's:
    // a view of a monitor frame has no "Full" command.
    int monitorIndex() const { return monitorIndex_; }
    void setMonitorIndex(int index);

    CPaneMgr& paneMgr() { return *paneMgr_; }
    const CPaneLayoutMgr& customLayouts() const { return *customLayouts_; }
    CPane* pane(int index) const;

    // A connection thread (live frames), with the decode lock held in
    // `decodeHeld` by the caller that looked this view up; the lock is handed
    // over to the pane (released once the pane's own lock is taken).
    media::FrameOutcome putFrame(int paneIndex, uint16_t codec, const CDataHdr& header,
                                 uint8_t* payload, size_t size,
                                 std::unique_lock<media::DecodeMutex>& decodeHeld);

    // The instant replay of a live pane (see ReplayGates): while a pane
    // replays its live frames are not shown, and its replayed frames come
    // through putReplayFrame (the replay's playback thread, with the decode
    // lock held in `decodeHeld` by the caller that looked this view up).
    ReplayGates& replayGates() { return replayGates_; }
    media::FrameOutcome putReplayFrame(int paneIndex, uint16_t codec, const CDataHdr& header,
                                       uint8_t* payload, size_t size,
                                       std::unique_lock<media::DecodeMutex>& decodeHeld);

    // The playback thread of a search view: one played frame for a pane
    // (pane = channel). Takes the decode lock itself.
    media::FrameOutcome putPlaybackFrame(int paneIndex, uint16_t codec, const CDataHdr& header,
                                         uint8_t* payload, size_t size);

    // A search view: the server entry it plays and its playback, which the
    // view owns from now on and ends first when it closes.
    void setSearchPlayback(int entryId, std::unique_ptr<SearchPlayback> playback);
    SearchPlayback* searchPlayback() const { return playback_.get(); }
    int searchEntryId() const { return searchEntryId_; }
    // The largest grid the view shows (1..8); in a search view the layout
    // commands of larger grids are disabled.
    void setMaximumGrid(int grid);

    // Measuring (benchmarks, tests): called on the delivering thread after
    // each live frame a view's pane was given, with what became of it. Set
    // it before any connection starts.
    using FrameObserver =
        std::function<void(int viewSlot, int paneIndex, const CDataHdr&, media::FrameOutcome)>;
    static void setFrameObserver(FrameObserver observer);

    // Putting cameras into panes and taking them out; layout files.
    ViewCameras& cameras() { return cameras_; }

    // The caption switches and the camera-name colour of the options.
    void applyOptions();
    // Full screen shows the video alone: the layout toolbar hides meanwhile
    // ("Show Layout Toolbar" still shows it).
    void setFullScreenLook(bool on);

    // Sound: the pane whose sound is heard (-1 none) and the main window's
    // switch for this view.
    int audioPane() const { return audioPane_; }
    void setAudioPane(int paneIndex);
    void setSoundState(bool on);

    // Recording: the pane being recorded, -1 none.
    int recordingPane() const;
    // Finishes the recording (a readable file); true when it ended cleanly.
    bool stopRecording(bool report);
    // The pane of the selected pane index, or -1.
    int selectedPaneIndex() const;
    // Selects a pane (and makes it the main window's active pane).
    void selectPane(int paneIndex);
    // The pane last selected in this view (-1 none), kept while another view
    // is the active one and its selection mark is gone.
    int lastSelectedPane() const { return lastSelected_; }

    // Before the view goes away: the recording finished, every pane's frame
    // path closed (frames arriving later are not shown). The caller has taken
    // the view out of the view table.
    void closeView();

    // Commands (also on the context menu and the toolbar).
    void snapshot();
    void toggleRecording();
    void liveStart();
    void liveStop();
    void audioOn();
    void audioOff();
    void toggleDeinterlace();
    void loadLayoutCommand();
    void saveLayoutCommand();
    // The pane menu (the context menu of a pane) for the selected pane.
    void fillContextMenu(QMenu* menu);

    // The entry whose camera the pane shows, or null.
    model::ServerEntry* entryOfPane(int paneIndex) const;
    // The recorder whose pictures the pane shows: a search view's own, else
    // the entry of the pane's camera; null when none.
    model::ServerEntry* recorderOf(int paneIndex) const;

  signals:
    // A pane was clicked (or chosen by keyboard): the main window's active view and pane.
    void paneActivated(int slot, int paneIndex);
    void fullScreenRequested();
    void closeRequested(int slot);
    // A recording ended by itself (a write failed); the text tells why.
    void recordingFailed(const QString& text);
    // An item of the server tree was dropped on a pane of this view.
    void serverItemDropped(int slot, int paneIndex, const QByteArray& item);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildToolbar();
    void showContextMenu(int paneIndex, const QPoint& globalPos);
    void paneClicked(int paneIndex);
    void paneDoubleClicked(int paneIndex);
    void layoutChosen(int index);
    void setGridLayout(int n);
    void updatePageLabel();
    bool paneHasSound(int paneIndex) const;
    void updateAudioMarks();
    void inform(const QString& text);
    // The pane under a point of this view (its first shown pane up to 97), or -1.
    int paneAt(const QPoint& pos) const;

    const Kind kind_;
    ViewContext& context_;
    int slot_ = -1;
    int monitorIndex_ = -1;
    CPaneMgr* paneMgr_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* fullAction_ = nullptr;  // the toolbar's "Full" (live views)
    QComboBox* layoutList_ = nullptr;
    QLabel* pageLabel_ = nullptr;  // "Page 2/4"
    bool toolbarBeforeFullScreen_ = true;
    std::array<QAction*, 8> layoutActions_{};  // "1x1" .. "8x8" on the toolbar
    std::unique_ptr<CPaneLayoutMgr> customLayouts_;
    media::PaneSoundSink soundSink_;
    std::unique_ptr<ViewCapture> capture_;
    ViewCameras cameras_;
    int audioPane_ = -1;      // user-interface thread
    int lastSelected_ = -1;   // user-interface thread
    bool soundOn_ = false;    // user-interface thread
    int searchEntryId_ = -1;                    // a search view's recorder
    std::unique_ptr<SearchPlayback> playback_;  // a search view's; user-interface thread
    ReplayGates replayGates_;                   // its own atomics

    // Live panes keep up: a pane that falls behind skips to its next key
    // frame. Each gate is used by the thread that delivers its pane's frames.
    struct Gate {
        std::mutex lock;
        media::LatenessGate gate;  // guarded by lock
    };
    std::array<Gate, kPanes> gates_;
};
