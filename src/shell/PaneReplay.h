#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "archive/ArchiveClient.h"
#include "playback/CSearchCtrl.h"
#include "playback/ClientSearchRequests.h"

class CVeyraPane;
class ViewTable;

// The instant replay of one live pane: its camera's archive from a few
// seconds back, played in that pane by a playback control of its own over an
// archive connection of its own (so the session's live pictures, and any
// search view of the recorder, go on undisturbed), at x1 forward. The rest of
// the wall stays live (the view's ReplayGates keep the pane's live frames
// out meanwhile).
//
// Threads: made and ended on the user-interface thread. A worker thread
// connects and starts the search; the control's tick hands the frames to the
// pane, looking the view up in the view table under the decode lock (a view
// taken out of the table gets none); the search replies come on the
// connection's thread; the played second, the state and the reports are
// queued to the user-interface thread, where `onClock` and `onEnd` run.
class PaneReplay : public QObject,
                   public playback::PlaybackOutput,
                   public archive::SearchReplies {
    Q_OBJECT

  public:
    // The played instant (ms since 1970).
    using ClockHandler = std::function<void(int64_t ms)>;
    // The replay ended by itself: the recorder has nothing more (the replay
    // reached the live edge of its archive), refused, or could not be
    // reached; `why` is the text to show (empty: none).
    using EndHandler = std::function<void(const QString& why)>;

    PaneReplay(ViewTable& table, CVeyraPane& view, int paneIndex, int channel, int model,
               const archive::ArchiveClient::Target& target, int secondsBack,
               ClockHandler onClock, EndHandler onEnd);
    // Stops the playback and the connection; no frame reaches the pane afterwards.
    ~PaneReplay() override;

    int paneIndex() const { return paneIndex_; }
    int secondsBack() const { return secondsBack_; }
    playback::CSearchCtrl& control() { return control_; }

    // PlaybackOutput: the tick thread's frames; the rest queued.
    void putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                  size_t length) override;
    void statusChanged(const playback::PlaybackStatus& status) override;
    void clockChanged(int64_t clockMs) override;
    void report(const std::string& text) override;
    // SearchReplies: the connection's thread.
    void searchStarted(const protocol::SearchStartResult& result) override;
    void searchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override;

  private:
    void ended(const QString& why);  // user-interface thread
    void postEnd();                  // any thread: ended() once, queued

    ViewTable& table_;
    CVeyraPane* const view_;  // compared with the table's view of slot_, never followed otherwise
    const int slot_;
    const int paneIndex_;
    const int secondsBack_;
    ClockHandler onClock_;
    EndHandler onEnd_;
    std::atomic<bool> started_{false};    // its search plays
    std::atomic<bool> endPosted_{false};
    std::string lastReport_;  // user-interface thread

    archive::ArchiveClient client_;
    playback::ClientSearchRequests requests_{client_};
    playback::CSearchCtrl control_{requests_, *this};
    std::thread starter_;  // connects, then starts the search
};
