#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "media/CDataHdr.h"
#include "media/CGop.h"
#include "media/CReadQueue.h"
#include "playback/PlaybackPorts.h"
#include "playback/PlaybackState.h"
#include "playback/TickTimer.h"

namespace playback {

// The playback control of a search view: it turns the GOP blocks that a
// recorder sends for a search into a timed stream of frames for the view's
// panes (pane index = channel).
//
// A playback clock in milliseconds advances every 25 ms tick by 25 x 2^speed
// (backward in the reverse states). While fewer than 20 GOPs are buffered the
// tick asks the recorder for more and shows nothing; otherwise the front GOP
// of each channel gives one frame at a time to one time-ordered schedule, and
// each frame is handed on when the clock reaches it. Forward, frames stamped
// with the time of the one before get made-up times 33 ms (40 ms for PAL
// sizes) apart; backward, only each GOP's key frame is shown; from x4 on, a
// GOP shows its first frames / (speed index + 1). A frame 5 s or more away
// from the clock moves the clock to it.
//
// Threads and locks. Transport commands and set-up come from the
// user-interface thread (stopPlayback also from the command connection's
// thread), blocks and replies from the command connection's thread, ticks
// from the tick timer's thread. Whole commands are serialised by
// commandLock_ (held while the timer is stopped and a search restarted, never
// taken by the tick); every state field is guarded by stateLock_, which the
// tick holds while it decides and releases before it hands frames on (a frame
// keeps its GOP alive through a shared pointer). Lock order: commandLock_,
// stateLock_, the read queue's lock. Outputs and requests are called with
// neither lock held. A command that starts a search or stops waits for a
// running tick, and a tick may be decoding in putFrame: never call one while
// holding the decode lock or a pane's lock.
//
// Departures from the recorder client it replaces, each a mended fault:
//  - a new search starts whenever the timer is stopped or the buffered data
//    runs in the other direction (a step forward then "<" searches anew);
//  - the stop request goes out before the queue is reset, and blocks are
//    taken only while the current search is accepted, so no GOP of an old
//    search lands in a new one;
//  - status updates name their thread and are meant to be queued;
//  - GOPs of channels beyond the channel count, and blocks that do not fit,
//    are refused; the buffered GOPs are held to 128 MiB;
//  - from 20 GOPs on, each camera with recordings ahead keeps its share of
//    the buffer (20 + channel count over those cameras), asked for with
//    one-camera requests (two in flight at most), so that refilling never
//    stops the clock (at x1 the tick that finds 19 GOPs would otherwise lose
//    25 ms once a GOP), and a camera waiting across a gap in its recording
//    neither starves the others (the whole wall stood still until the clock
//    reached its next recording) nor piles up GOPs; a camera that answered
//    "nothing more" is not asked again;
//  - frames of one second get made-up times one frame time apart (the
//    frame's rate code; 33 ms, 40 ms for PAL sizes, where the code is not of
//    its size's standard), not 33 ms whatever the rate, so that every pane
//    shows the same moment and a second's pictures are not shown in a burst;
//  - a step moves the whole view by one frame time: to the next picture's
//    instant, with every camera's picture of that instant (within half a
//    frame time), not one camera's picture;
//  - "No Data" (status 22) at the end of the recorder's archive first plays
//    out the GOPs already buffered, then pauses and reports it (stopping at
//    once would never show the archive's last 20 GOPs).
// The time one frame stands for: from the frame's rate code when it is one of
// its size's video standard, else 33 ms (40 ms for PAL sizes).
int32_t frameTimeUs(const CDataHdr& hdr);

class CSearchCtrl {
  public:
    static constexpr unsigned kTickMs = 25;
    static constexpr int kLowWater = 20;  // fewer buffered GOPs: request, show nothing
    static constexpr int kMaxSpeedIndex = 4;
    static constexpr size_t kMaxQueuedBytes = size_t(128) << 20;
    static constexpr int kAskedPerChannel = 2;  // one-camera requests in flight, at most

    // `timer` null: the multimedia-timer tick.
    CSearchCtrl(SearchRequests& requests, PlaybackOutput& output,
                std::unique_ptr<TickTimer> timer = nullptr);
    // Stops the timer and frees the buffered GOPs.
    ~CSearchCtrl();
    CSearchCtrl(const CSearchCtrl&) = delete;
    CSearchCtrl& operator=(const CSearchCtrl&) = delete;

    // Set-up (user-interface thread), before the first play command of a search.
    void setChannelCount(int count);  // 1..16; 4 at construction
    // The recorder's model code: the coding of played frames and the layout of
    // its GOP blocks (playbackCoding, gopLayout).
    void setRecorderModel(int model);
    // The server's name, for the "[%s] %s" reports.
    void setServerName(const std::string& name);
    // Range begin, and the clock = its seconds x 1000.
    void setSearchRangeBegin(const Zu::DateTime& begin);
    void setSearchRangeEnd(const Zu::DateTime& end);
    void setSearchPosition(int64_t ms);
    // The view's audio pane index (-1 none), whenever the view changes it:
    // pausing forward play at x1 remembers it.
    void setAudioPane(int pane);
    // One camera alone (0-based; -1 every camera, the default): every data
    // request names it and GOPs of other cameras are refused (an instant
    // replay of one live pane).
    void setOnlyChannel(int channel);
    // Asking ahead (on by default): each camera keeps its share of the
    // buffer; off, data is asked for only below 20 GOPs.
    void setKeepAhead(bool on);

    // The search pane's start of a search: stop, the range (which also sets
    // the clock), stop again, the position, then play in the direction (a
    // new search from the position).
    void startSearchAt(const Zu::DateTime& rangeBegin, const Zu::DateTime& rangeEnd,
                       int64_t positionMs, bool backward);

    // Transport commands (user-interface thread; stopPlayback from any thread
    // but the tick's). Each ends with a statusChanged.
    void stepBackward();
    void playBackward();
    void playForward();
    void stepForward();
    void pausePlayback();
    void stopPlayback();
    // Scrubbing (user-interface thread): playback goes on from `ms` in its
    // state, direction and speed, with a new search from that second. False
    // (nothing done) while stopped.
    bool seekTo(int64_t ms);

    // Command connection thread. The search start reply (type 46): a refusal
    // or "nothing recorded" stops playback and reports its text; the reply to
    // the last start sent lets blocks in.
    void onSearchStartResult(uint8_t status, uint8_t noData);
    // Search data (type 48): status 0 with a block queues it; 1 nothing; any
    // other stops playback, and 10, 11, 20, 21, 22 and 30 are reported as
    // "[server] text" — except 22 ("No Data") while GOPs are buffered: those
    // are played out first, then playback pauses and it is reported.
    // Statuses of a search that is no longer current are ignored.
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size);
    // One GOP block: layout 0 compact, 1 padded. 0 when queued; -1 when
    // refused (another layout, a block the GOP builders refuse, a channel
    // beyond the channel count, no accepted search, the buffer full).
    int addSearchBlock(const uint8_t* block, size_t length, int layout);

    // One tick: the timer's thread (tests with their own TickTimer call it).
    void onPlaybackTick();

    // State; any thread.
    PlaybackState state() const;
    PlaybackState previousState() const;
    int speedIndex() const;
    int64_t clockMs() const;
    bool endReached() const;
    int savedAudioPane() const;
    int channelCount() const;
    std::string statusText() const;
    int bufferedGops() const { return queue_.total(); }
    size_t bufferedBytes() const;
    size_t peakBufferedBytes() const;
    // The tick timer runs.
    bool ticking() const { return timer_->running(); }

  private:
    struct Scheduled {
        CDataHdr hdr;               // with the GOP's event bits and any made-up time
        std::shared_ptr<CGop> gop;  // keeps the payload alive
        int frame = 0;
    };
    struct Delivery {
        CDataHdr hdr;
        std::shared_ptr<CGop> gop;
        uint8_t* payload = nullptr;
        size_t length = 0;
    };

    // Each with stateLock_ held.
    PlaybackStatus transition(PlaybackState next);  // previous = state, state = next
    PlaybackStatus statusLocked();
    void resetLocked();
    void scheduleFramesLocked(bool reverse);
    void popFrontLocked(int channel);
    bool restartNeededLocked(bool reverse) const;
    // The cameras (1-based) to ask for one more GOP each; counted as asked.
    std::vector<uint8_t> topUpLocked();
    // A data request for every camera, or for the only one.
    bool requestData(bool reverse);

    // With commandLock_ held, stateLock_ not.
    void restartSearch(bool reverse);
    void stopTickTimer();
    void startTickTimer();
    void stopLocked(PlaybackStatus* status);  // commandLock_ held; takes stateLock_

    void notifyStatus(const PlaybackStatus& status) { output_.statusChanged(status); }

    SearchRequests& requests_;
    PlaybackOutput& output_;
    std::unique_ptr<TickTimer> timer_;
    CReadQueue queue_;  // its own lock; pushed and popped under stateLock_

    std::mutex commandLock_;
    mutable std::mutex stateLock_;
    // Everything below is guarded by stateLock_.
    int channelCount_ = 4;
    int onlyChannel_ = -1;
    int model_ = 0;
    std::string serverName_;
    PlaybackState state_ = PlaybackState::Stopped;
    PlaybackState previous_ = PlaybackState::Stopped;
    int speedIndex_ = 0;
    int64_t clockMs_ = 0;
    Zu::DateTime rangeBegin_;
    Zu::DateTime rangeEnd_;
    bool stepPending_ = false;
    bool endReached_ = false;
    std::array<Zu::DateTime, CReadQueue::kChannels> lastFrameTime_{};
    std::array<int, CReadQueue::kChannels> consumed_{};
    std::array<bool, CReadQueue::kChannels> scheduled_{};
    // The camera answered "nothing more" (status 1) in this search's direction.
    std::array<bool, CReadQueue::kChannels> exhausted_{};
    // One-camera data requests sent and not yet answered.
    std::array<int, CReadQueue::kChannels> asked_{};
    std::deque<Scheduled> schedule_;
    int audioPane_ = -1;
    int savedAudioPane_ = -1;
    bool keepAhead_ = true;
    bool bufferReverse_ = false;  // direction of the search the buffer belongs to
    bool accepting_ = false;      // blocks belong to the current, accepted search
    int pendingStarts_ = 0;       // search starts sent and not yet answered
    bool dataEnded_ = false;  // the recorder has nothing more: play out, then pause
    std::string endReport_;   // what to report when the buffer has run out
    size_t queuedBytes_ = 0;
    size_t peakQueuedBytes_ = 0;
    int64_t reportedSecond_ = -1;
};

}  // namespace playback
