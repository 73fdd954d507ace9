#include "model/ConnectionSupervision.h"

#include <algorithm>
#include <limits>

namespace model {

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

constexpr ServerSession::Link kSecondaries[] = {ServerSession::Link::Live, ServerSession::Link::Event,
                                                ServerSession::Link::Audio,
                                                ServerSession::Link::Backup};

std::string linkText(ServerSession::Link link) {
    return std::string("the ") + ServerSession::linkName(link) + " connection";
}

void merge(ConnectionSupervision::Actions& into, const ConnectionSupervision::Actions& a) {
    into.startConnect = into.startConnect || a.startConnect;
    into.endConnections = into.endConnections || a.endConnections;
    into.keepPanes = into.keepPanes || a.keepPanes;
    into.releasePanes = into.releasePanes || a.releasePanes;
    for (ServerSession::Link l : a.reopen)
        if (std::find(into.reopen.begin(), into.reopen.end(), l) == into.reopen.end())
            into.reopen.push_back(l);
    into.requestStreams = into.requestStreams || a.requestStreams;
    into.reportFailure = into.reportFailure || a.reportFailure;
    into.lost = into.lost || a.lost;
    into.restored = into.restored || a.restored;
    if (a.retryInMs >= 0) into.retryInMs = a.retryInMs;
}

}  // namespace

bool ConnectionSupervision::Actions::any() const {
    return startConnect || endConnections || keepPanes || releasePanes || !reopen.empty() ||
           requestStreams || reportFailure || lost || restored || retryInMs >= 0;
}

ConnectionSupervision::ConnectionSupervision(std::function<double()> random) : backoff_(random) {
    for (LinkState& s : links_) s.backoff = ReconnectBackoff(random);
}

int ConnectionSupervision::index(Link link) {
    switch (link) {
        case Link::Live:
            return 0;
        case Link::Event:
            return 1;
        case Link::Audio:
            return 2;
        case Link::Backup:
        case Link::Command:
            break;
    }
    return 3;
}

bool ConnectionSupervision::linkUp(Link link) const {
    return link == Link::Command ? phase_ == Phase::Connected : state(link).phase == LinkPhase::Up;
}

void ConnectionSupervision::setError(int64_t now, const std::string& why) {
    lastError_ = why;
    lastErrorAt_ = now;
}

void ConnectionSupervision::markLost(int64_t now, Actions& a) {
    if (down_) return;
    down_ = true;
    lostAt_ = now;
    a.lost = true;
}

void ConnectionSupervision::linksOpening(int64_t now) {
    for (LinkState& s : links_) {
        s.phase = LinkPhase::Up;
        s.loggedIn = false;
        s.since = now;
    }
}

ConnectionSupervision::Actions ConnectionSupervision::reopenFailed(int64_t now, Link link, bool stay,
                                                                   const std::string& why) {
    if (link == Link::Live || link == Link::Event) return entryOver(now, stay, why, true);
    return linkDown(now, link, stay, why);
}

ConnectionSupervision::Actions ConnectionSupervision::connect(int64_t now, bool byUser) {
    Actions a;
    if (phase_ == Phase::Connected) {
        // "Reconnect now" while a secondary connection waits: at once.
        for (Link l : kSecondaries) {
            LinkState& s = state(l);
            if (s.phase != LinkPhase::Down || s.due == kNever) continue;
            s.phase = LinkPhase::Reopening;
            s.since = now;
            a.reopen.push_back(l);
        }
        return a;
    }
    // An attempt under way goes on, unless the user asked anew.
    if (phase_ == Phase::Connecting && !byUser) return a;
    if (byUser) sayNextFailure_ = true;
    beginAttempt(now, a);
    return a;
}

void ConnectionSupervision::beginAttempt(int64_t now, Actions& a) {
    phase_ = Phase::Connecting;
    attemptDeadline_ = now + kConnectLimitMs;
    attemptReported_ = false;
    linksOpening(now);
    a.startConnect = true;
}

void ConnectionSupervision::goOffline(Actions& a) {
    phase_ = Phase::Offline;
    down_ = false;
    a.releasePanes = true;
}

void ConnectionSupervision::stop() {
    phase_ = Phase::Offline;
    down_ = false;
    hasConnected_ = false;
    failureSaid_ = false;
    sayNextFailure_ = false;
    failedAttempts_ = 0;
    backoff_.reset();
    for (LinkState& s : links_) {
        s.phase = LinkPhase::Up;
        s.loggedIn = false;
        s.backoff.reset();
    }
}

ConnectionSupervision::Actions ConnectionSupervision::configured(int64_t now) {
    Actions a;
    if (phase_ == Phase::Offline || phase_ == Phase::Waiting) return a;
    a.requestStreams = true;
    if (phase_ == Phase::Connected) return a;  // a later document: the cameras again
    phase_ = Phase::Connected;
    backoff_.reset();
    hasConnected_ = true;
    failureSaid_ = false;
    sayNextFailure_ = false;
    failedAttempts_ = 0;
    watchFrom_ = now;
    if (down_) {
        down_ = false;
        restoredAt_ = now;
        a.restored = true;
    }
    return a;
}

ConnectionSupervision::Actions ConnectionSupervision::ended(int64_t now, bool stay,
                                                            const std::string& why) {
    if (phase_ == Phase::Offline) return {};
    return entryOver(now, stay, why, false);
}

ConnectionSupervision::Actions ConnectionSupervision::entryOver(int64_t now, bool stay,
                                                                const std::string& why,
                                                                bool endConnections) {
    Actions a;
    // Waiting already: what still arrives of the connections that were ended
    // is not news.
    if (phase_ == Phase::Offline || phase_ == Phase::Waiting) return a;
    const bool wasConnected = phase_ == Phase::Connected;
    if (!attemptReported_ || wasConnected) setError(now, why);
    attemptReported_ = false;
    a.endConnections = endConnections;
    if (!wasConnected) ++failedAttempts_;
    if (!wasConnected && (sayNextFailure_ || (!hasConnected_ && !failureSaid_))) {
        a.reportFailure = true;
        failureSaid_ = true;
        sayNextFailure_ = false;
    }
    linksOpening(now);
    if (!stay) {
        goOffline(a);
        return a;
    }
    phase_ = Phase::Waiting;
    const int delay = backoff_.nextDelayMs();
    retryAt_ = now + delay;
    a.retryInMs = delay;
    a.keepPanes = true;
    if (wasConnected) markLost(now, a);
    return a;
}

ConnectionSupervision::Actions ConnectionSupervision::linkDown(int64_t now, Link link, bool stay,
                                                               const std::string& why) {
    Actions a;
    setError(now, why);
    LinkState& s = state(link);
    s.phase = LinkPhase::Down;
    if (!stay) {
        // Nobody asked to keep it: it stays down, as the recorder left it.
        s.due = kNever;
        return a;
    }
    s.due = now + s.backoff.nextDelayMs();
    if (link == Link::Live && phase_ == Phase::Connected) markLost(now, a);
    return a;
}

ConnectionSupervision::Actions ConnectionSupervision::linkConnect(int64_t now, Link link,
                                                                  bool connected, bool stay) {
    if (link == Link::Command || phase_ == Phase::Offline || phase_ == Phase::Waiting) return {};
    LinkState& s = state(link);
    switch (s.phase) {
        case LinkPhase::Reopening:
            if (connected) return {};  // its login result decides
            return reopenFailed(now, link, stay, linkText(link) + " could not be opened again");
        case LinkPhase::Up:
            if (connected) return {};
            return linkDown(now, link, stay, linkText(link) + " could not be opened");
        case LinkPhase::Down:
            break;
    }
    return {};
}

ConnectionSupervision::Actions ConnectionSupervision::linkLogin(int64_t now, Link link,
                                                                bool accepted, bool stay) {
    if (link == Link::Command || phase_ == Phase::Offline || phase_ == Phase::Waiting) return {};
    LinkState& s = state(link);
    Actions a;
    switch (s.phase) {
        case LinkPhase::Reopening:
            if (!accepted)
                return reopenFailed(now, link, stay,
                                    linkText(link) + ": the recorder refused its login again");
            s.phase = LinkPhase::Up;
            s.loggedIn = true;
            s.backoff.reset();
            if (link == Link::Live) {
                a.requestStreams = true;
                watchFrom_ = now;
                if (down_ && phase_ == Phase::Connected) {
                    down_ = false;
                    restoredAt_ = now;
                    a.restored = true;
                }
            }
            return a;
        case LinkPhase::Up:
            if (accepted) {
                s.loggedIn = true;
                s.backoff.reset();
                return a;
            }
            return linkDown(now, link, stay, linkText(link) + ": the recorder refused its login");
        case LinkPhase::Down:
            break;
    }
    return a;
}

ConnectionSupervision::Actions ConnectionSupervision::linkEnded(int64_t now, Link link, bool stay) {
    if (link == Link::Command || phase_ == Phase::Offline || phase_ == Phase::Waiting) return {};
    LinkState& s = state(link);
    switch (s.phase) {
        case LinkPhase::Reopening:
            return reopenFailed(now, link, stay,
                                linkText(link) + " ended while it was being opened again");
        case LinkPhase::Up:
            return linkDown(now, link, stay, linkText(link) + " ended");
        case LinkPhase::Down:
            break;
    }
    return {};
}

bool ConnectionSupervision::sayReport(int64_t now, const std::string& text) {
    if (phase_ != Phase::Connecting) return true;
    setError(now, text);
    attemptReported_ = true;
    if (!sayNextFailure_ && (hasConnected_ || failureSaid_)) return false;
    failureSaid_ = true;
    sayNextFailure_ = false;
    return true;
}

ConnectionSupervision::Actions ConnectionSupervision::tick(int64_t now, bool stay, int64_t lastFrame,
                                                           bool streamsRequested) {
    Actions a;
    switch (phase_) {
        case Phase::Offline:
            return a;
        case Phase::Connecting:
            if (now >= attemptDeadline_)
                return entryOver(now, stay, "no configuration within 30 s of connecting", true);
            return a;
        case Phase::Waiting:
            if (now < retryAt_) return a;
            if (stay)
                beginAttempt(now, a);
            else
                goOffline(a);
            return a;
        case Phase::Connected:
            break;
    }
    for (Link l : kSecondaries) {
        LinkState& s = state(l);
        if (s.phase == LinkPhase::Reopening && now - s.since >= kConnectLimitMs) {
            merge(a, reopenFailed(now, l, stay, linkText(l) + " did not log in within 30 s"));
            if (phase_ != Phase::Connected) return a;
        } else if (s.phase == LinkPhase::Up && !s.loggedIn && now - s.since >= kConnectLimitMs) {
            merge(a, linkDown(now, l, stay, linkText(l) + " did not log in within 30 s"));
        }
    }
    for (Link l : kSecondaries) {
        LinkState& s = state(l);
        if (s.phase != LinkPhase::Down || now < s.due || !stay) continue;
        s.phase = LinkPhase::Reopening;
        s.since = now;
        a.reopen.push_back(l);
    }
    if (state(Link::Live).phase == LinkPhase::Up && !state(Link::Live).loggedIn) return a;
    if (!streamsRequested) {
        watchFrom_ = now;
    } else if (state(Link::Live).phase == LinkPhase::Up &&
               now - std::max(watchFrom_, lastFrame) >= kFrameWatchMs) {
        // Asked for pictures and none came: the live connection counts as
        // ended; its reopening replaces it.
        watchFrom_ = now;
        merge(a, linkDown(now, Link::Live, stay, "no picture for 10 s"));
    }
    return a;
}

ConnectionSupervision::Look ConnectionSupervision::look() const {
    switch (phase_) {
        case Phase::Offline:
            return Look::Offline;
        case Phase::Connecting:
            return Look::Connecting;
        case Phase::Waiting:
            return Look::Waiting;
        case Phase::Connected:
            break;
    }
    bool waiting = false;
    for (const LinkState& s : links_) {
        if (s.phase == LinkPhase::Reopening) return Look::Connecting;
        waiting = waiting || (s.phase == LinkPhase::Down && s.due != kNever);
    }
    return waiting ? Look::Waiting : Look::Connected;
}

bool ConnectionSupervision::isTrying() const {
    if (phase_ == Phase::Connecting) return true;
    if (phase_ != Phase::Connected) return false;
    for (const LinkState& s : links_)
        if (s.phase == LinkPhase::Reopening) return true;
    return false;
}

int64_t ConnectionSupervision::nextTryIn(int64_t now) const {
    if (phase_ == Phase::Waiting) return std::max<int64_t>(0, retryAt_ - now);
    if (phase_ != Phase::Connected) return -1;
    int64_t next = -1;
    for (const LinkState& s : links_) {
        if (s.phase != LinkPhase::Down || s.due == kNever) continue;
        const int64_t in = std::max<int64_t>(0, s.due - now);
        next = next < 0 ? in : std::min(next, in);
    }
    return next;
}

}  // namespace model
