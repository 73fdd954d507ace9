#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "display/SearchPlayback.h"
#include "playback/CSearchCtrl.h"
#include "playback/SessionSearchRequests.h"

class CVeyraPane;

namespace model {
class ServerEntry;
}

// The playback of one search view: a playback control over the recorder's
// command connection whose frames go into the view's panes (pane = channel).
// The view owns it (CVeyraPane::setSearchPlayback).
//
// Threads. The control's frames come on its tick thread and go straight into
// the panes; the search data and search start replies reach the control on
// the command connection's thread through the registry. Status changes and
// reports come on whichever thread made them and are queued to the
// user-interface thread, where the owner's callbacks run. Ending it
// unregisters the control, then stops it (waiting for a running tick), so no
// frame and no callback arrives afterwards.
class SearchViewPlayback : public SearchPlayback, public playback::PlaybackOutput {
  public:
    // The controls by entry id, for the command connection's threads.
    class Registry {
      public:
        // Runs `f` with the entry's control, if it has one, holding the
        // registry's lock (a control is not ended meanwhile). Command
        // connection thread.
        void with(int entryId, const std::function<void(playback::CSearchCtrl&)>& f);

      private:
        friend class SearchViewPlayback;
        std::mutex lock_;
        std::map<int, playback::CSearchCtrl*> controls_;  // guarded by lock_
    };

    // User-interface thread; called there, queued.
    using StatusHandler = std::function<void(const playback::PlaybackStatus&)>;
    using ReportHandler = std::function<void(const std::string&)>;
    using ClockHandler = std::function<void()>;

    SearchViewPlayback(CVeyraPane& view, model::ServerEntry& entry,
                       std::shared_ptr<Registry> registry, StatusHandler onStatus,
                       ReportHandler onReport, ClockHandler onClock = {});
    ~SearchViewPlayback() override;
    SearchViewPlayback(const SearchViewPlayback&) = delete;
    SearchViewPlayback& operator=(const SearchViewPlayback&) = delete;

    playback::CSearchCtrl& control() { return *control_; }
    const playback::CSearchCtrl& control() const { return *control_; }
    int entryId() const { return entryId_; }

    // SearchPlayback (user-interface thread).
    bool soundAllowed() const override;
    void audioPaneChanged(int paneIndex) override;

    // PlaybackOutput.
    // Tick thread: into the view's pane, under the decode lock.
    void putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                  size_t length) override;
    // Any thread: queued.
    void statusChanged(const playback::PlaybackStatus& status) override;
    void report(const std::string& text) override;
    // Tick thread: the played second changed; queued.
    void clockChanged(int64_t clockMs) override;

  private:
    CVeyraPane& view_;
    const int entryId_;
    std::shared_ptr<Registry> registry_;
    StatusHandler onStatus_;
    ReportHandler onReport_;
    ClockHandler onClock_;
    std::atomic<bool> clockPending_{false};  // a clock call is queued
    // The receiver of the queued calls (user-interface thread); it goes after
    // the control, and the calls still queued for it go with it.
    QObject context_;
    playback::SessionSearchRequests requests_;
    std::unique_ptr<playback::CSearchCtrl> control_;  // last: ends first
};
