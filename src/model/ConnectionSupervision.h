#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/ReconnectBackoff.h"
#include "protocol/ServerSession.h"

namespace model {

// The supervision of one server entry's connections, without windows, timers
// or sockets: what the connection manager does when a connection of the entry
// ends, when it tries again, and what state the entry is in. Every input
// carries the time (milliseconds of a steady clock) and answers with the
// actions to take; the caller owns the connections and carries them out.
//
// An entry that is to stay connected (`stay`: Auto Connect, or connected by
// the user and not disconnected since) comes back after any end:
// - the command connection ending, failing to connect, or not delivering the
//   configuration document within kConnectLimitMs of the start of the
//   attempt: the whole entry reconnects after the back-off (1, 2, 4 ... 30 s);
// - a secondary connection (live, event, audio, backup) ending, failing to
//   open or to log in within kConnectLimitMs, or (the live one) delivering
//   no frame for kFrameWatchMs while streams are asked for: that connection
//   alone is reopened after its own back-off. When reopening the live or the
//   event connection fails (no connect, a refused login, no login result
//   within kConnectLimitMs, or an end before it) the whole entry
//   reconnects; the audio and backup connections, whose loss costs no
//   picture and no alarm, are only ever reopened alone.
// Each back-off starts afresh once its connection is good again (the
// configuration document for the entry, an accepted login for a secondary).
//
// A failure before the entry has connected (the recorder down, refusing,
// mute) asks for the failure to be said once (reportFailure) until the entry
// has connected again; a connect the user asked for by hand always says why.
//
// Not thread-safe: one thread (the user interface's) drives it.
class ConnectionSupervision {
  public:
    using Link = ServerSession::Link;
    static constexpr int kConnectLimitMs = 30000;
    static constexpr int kFrameWatchMs = 10000;
    static constexpr int kSecondaryLinks = 4;  // live, event, audio, backup

    enum class Phase {
        Offline,     // not connected and nothing pending
        Connecting,  // a command connection is being made, until its document
        Connected,   // the document arrived
        Waiting,     // waiting for the next try of the whole entry
    };
    // What the server tree shows.
    enum class Look { Connected, Connecting, Waiting, Offline };

    struct Actions {
        bool startConnect = false;    // end what is left of the connections, connect anew
        bool endConnections = false;  // end every connection of the entry now
        bool keepPanes = false;       // connections gone: the cameras stay in their panes
        bool releasePanes = false;    // connections gone for good: the cameras leave the panes
        std::vector<Link> reopen;     // reopen each alone, replacing the old object
        bool requestStreams = false;  // the cameras into their panes, their streams asked for
        bool reportFailure = false;   // say why the connect failed (lastError)
        bool lost = false;            // "Connection lost"
        bool restored = false;        // "Connection restored"
        int retryInMs = -1;           // the next try of the entry is due after this delay

        bool any() const;
    };

    // `random` gives values in [0, 1) for the back-off's jitter.
    explicit ConnectionSupervision(std::function<double()> random = {});

    // ---- inputs
    // Connect (by hand: the user's Connect or Connect All; else the start-up's
    // automatic connection or "Reconnect now"). While connected it reopens a
    // secondary connection that waits; an attempt under way is restarted
    // only by hand.
    Actions connect(int64_t now, bool byUser);
    // Disconnect, shutdown or the entry's removal: offline, nothing pending.
    void stop();
    // The configuration document arrived (again).
    Actions configured(int64_t now);
    // The command connection ended, or could not connect; `why` says so.
    Actions ended(int64_t now, bool stay, const std::string& why);
    // A secondary connection's connect result (at the login, or a reopen's).
    Actions linkConnect(int64_t now, Link link, bool connected, bool stay);
    // A secondary connection's login result.
    Actions linkLogin(int64_t now, Link link, bool accepted, bool stay);
    // A secondary connection ended (its current object; ends of replaced
    // objects are not reported).
    Actions linkEnded(int64_t now, Link link, bool stay);
    // A report from the recorder (a refused login, ...). While connecting it
    // is the attempt's failure: true when it is to be said (as for
    // reportFailure), false when the user was told already; the attempt's
    // end then says nothing more. Always true at other times.
    bool sayReport(int64_t now, const std::string& text);
    // Time passes: due retries and reopens, the connect limit, the live
    // connection's frame watch. `lastFrame`: when the entry's last live frame
    // arrived (any connection; 0 for none); `streamsRequested`: some stream
    // of a camera that sends pictures is asked for.
    Actions tick(int64_t now, bool stay, int64_t lastFrame, bool streamsRequested);

    // ---- state
    Phase phase() const { return phase_; }
    Look look() const;
    // The connection is lost (or its pictures are) and not yet restored.
    bool isDown() const { return down_; }
    int64_t lostAt() const { return lostAt_; }
    // The entry has connected since the last stop (its document arrived).
    bool hasConnected() const { return hasConnected_; }
    // A connect or a reopen is under way.
    bool isTrying() const;
    // Milliseconds until the next try of the entry or of a secondary
    // connection, at least 0; -1 when none is waiting.
    int64_t nextTryIn(int64_t now) const;
    // When the entry came back (its document, or the live connection's
    // login after a reopen); 0 before.
    int64_t restoredAt() const { return restoredAt_; }
    const std::string& lastError() const { return lastError_; }
    int64_t lastErrorAt() const { return lastErrorAt_; }
    bool linkUp(Link link) const;
    // Attempts of the entry that failed since it last connected.
    int failedAttempts() const { return failedAttempts_; }

  private:
    enum class LinkPhase { Up, Down, Reopening };
    struct LinkState {
        LinkPhase phase = LinkPhase::Up;
        bool loggedIn = false;  // Up: its login was accepted
        int64_t due = 0;        // Down: when it is reopened
        int64_t since = 0;      // Reopening, or Up and not logged in: when it began
        ReconnectBackoff backoff;
    };

    static int index(Link link);
    LinkState& state(Link link) { return links_[size_t(index(link))]; }
    const LinkState& state(Link link) const { return links_[size_t(index(link))]; }
    void setError(int64_t now, const std::string& why);
    void markLost(int64_t now, Actions& a);
    // A secondary connection is down: reopened after its back-off.
    Actions linkDown(int64_t now, Link link, bool stay, const std::string& why);
    // Reopening it failed: the whole entry for the live and event
    // connections, the connection alone again for the others.
    Actions reopenFailed(int64_t now, Link link, bool stay, const std::string& why);
    // Every secondary connection as a new login opens them.
    void linksOpening(int64_t now);
    // A new attempt of the whole entry; nothing tried any more.
    void beginAttempt(int64_t now, Actions& a);
    void goOffline(Actions& a);
    // The entry's attempt or connection is over; `stay` decides what follows.
    Actions entryOver(int64_t now, bool stay, const std::string& why, bool endConnections);

    Phase phase_ = Phase::Offline;
    int64_t attemptDeadline_ = 0;  // Connecting: the document is due by then
    int64_t retryAt_ = 0;          // Waiting: the next try
    int64_t watchFrom_ = 0;        // the frame watch counts from here (or the last frame)
    int64_t lostAt_ = 0;
    int64_t restoredAt_ = 0;
    int64_t lastErrorAt_ = 0;
    bool down_ = false;
    bool hasConnected_ = false;
    bool failureSaid_ = false;     // a failure was said since the entry last connected
    bool sayNextFailure_ = false;  // the user connected by hand
    bool attemptReported_ = false; // the recorder said why this attempt failed
    int failedAttempts_ = 0;
    std::string lastError_;
    ReconnectBackoff backoff_;
    std::array<LinkState, kSecondaryLinks> links_;
};

}  // namespace model
