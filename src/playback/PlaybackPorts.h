#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/DateTime.h"
#include "media/CDataHdr.h"
#include "playback/PlaybackState.h"

namespace playback {

// What the playback control asks of the recorder: the search requests of the
// command connection. Each returns true when the whole request was written.
// Called on the thread of the control's caller: the user-interface thread
// (transport commands), the tick timer's thread (data requests) or the
// command connection's thread (a stop after a refusal). An implementation
// must not wait for the user-interface thread.
class SearchRequests {
  public:
    virtual ~SearchRequests() = default;
    virtual bool sendSearchStop() = 0;  // 49
    // 45: kind 0, 4 or 5; the position in the PC's local time.
    virtual bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) = 0;
    // 47 for every channel; direction 1 backward, 0 forward. The connection
    // refuses it (false) until the recorder has accepted the current search.
    virtual bool sendSearchDataRequest(uint8_t direction) = 0;
    // 47 for one camera (`channel` 1-based): the recorder answers with that
    // camera's next GOP alone. By default the request for every camera.
    virtual bool sendSearchDataRequest(uint8_t direction, uint8_t channel) {
        (void)channel;
        return sendSearchDataRequest(direction);
    }
    virtual bool sendSearchSpeed(uint8_t kind) = 0;  // 51
};

// The control's state as the user sees it, after every transport command.
struct PlaybackStatus {
    PlaybackState state = PlaybackState::Stopped;
    PlaybackState previous = PlaybackState::Stopped;
    int speedIndex = 0;  // speed factor 2^speedIndex
    std::string text;    // "S", "|<", "<", ">", "||", ">|", with " x%d" when playing
    // Sound follows forward play at x1: the pane whose sound is to be on (the
    // remembered pane), or -1 to switch the view's sound off.
    int soundPane = -1;
};

// Where the control's output goes: the frames to the view's panes, the state
// and clock to the user interface. The calls come on the control's threads
// (named at each); the user-interface side turns the status, clock and report
// calls into queued calls and must not block in them.
class PlaybackOutput {
  public:
    virtual ~PlaybackOutput() = default;
    // Tick timer thread: one frame for pane `paneIndex` (the frame's channel)
    // with coding 2 (models 1 to 3) or 5 (models 4 to 9). The payload lies in
    // the GOP buffer, valid during the call; the frame path may write into it.
    virtual void putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                          size_t length) = 0;
    // After every transport command, on the thread that ran it (the
    // user-interface thread; the tick timer's thread for the pause at the end
    // of the range; the command connection's thread for a stop that a
    // recorder's refusal or error status caused).
    virtual void statusChanged(const PlaybackStatus&) {}
    // Tick timer thread: the playback clock (ms since 1970) when its second
    // changed, and after a step.
    virtual void clockChanged(int64_t /*clockMs*/) {}
    // A text for the user (a message box or the status bar): "Failed to search
    // stop" (user-interface thread), the search start refusals "Invalid search
    // parameter", "Too many search connection", "No data", and the search data
    // statuses as "[server] text" (command connection thread).
    virtual void report(const std::string& /*text*/) {}
};

}  // namespace playback
