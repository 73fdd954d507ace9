/*
 * Turns the callbacks of a server session into state that a command's thread can wait for. The
 * callbacks store what happened under `lock_` and signal `changed_`; `waitUntil` tests the
 * caller's condition against that state, and `reasonFor` turns an unsuccessful wait into a
 * message. `open` has to succeed first: it connects and waits for both the login and the
 * configuration. Event notices and live frames are not stored but passed straight to the handlers,
 * on the thread that delivers them.
 */
#include "RecorderConnection.h"

#include <cstdio>

#include "protocol/ProtocolTexts.h"

namespace {

constexpr std::chrono::seconds kConnectLimit{30};
// Longest sleep between two checks in `waitUntil`, and so about the longest delay in noticing
// Ctrl-C or an expired deadline.
constexpr std::chrono::milliseconds kPoll{20};

}  // namespace

std::string RecorderConnection::reportLine(const std::string& name, const std::string& text) {
    std::string line(name.size() + text.size() + 3, '\0');
    // The size passed is one more than the string's length because snprintf counts the terminating
    // null, which lands on the string's own terminator.
    const int n =
        snprintf(line.data(), line.size() + 1, protocol::text::kReport, name.c_str(), text.c_str());
    // Drops the unused tail, so that no null characters stay in the text; a formatting error gives
    // an empty line.
    line.resize(n < 0 ? 0 : size_t(n));
    return line;
}

std::string RecorderConnection::connectFailedLine(const std::string& name) {
    char text[512];
    snprintf(text, sizeof text, ServerSession::kConnectFailed, name.c_str());
    return text;
}

RecorderConnection::RecorderConnection() : session_(*this) {
    // -1 stands for a state not reported yet; the callbacks store 0 or 1.
    alarms_.inputs.fill(-1);
    alarms_.outputs.fill(-1);
}

RecorderConnection::~RecorderConnection() {
    // Done in the body, while the lock, the condition variable and the handlers that the session's
    // callbacks use still exist.
    session_.disconnectAll();
}

bool RecorderConnection::open(const ServerSession::Settings& settings, const Deadline& deadline,
                              std::string* reason) {
    if (!session_.connectServer(settings)) {
        *reason = connectFailedLine(session_.name());
        return false;
    }
    // Without an overall limit the connection still has to be made in 30 s.
    const Deadline connectLimit(deadline.limited() ? std::optional<double>()
                                                   : double(kConnectLimit.count()));
    // A reference to one of two objects that both live until the return. The same limit goes to
    // `reasonFor`, so a timeout names the limit that applied: 30 seconds when the command has
    // none.
    const Deadline& limit = deadline.limited() ? deadline : connectLimit;
    const Wait wait = waitUntil(
        [this] {
            std::lock_guard<std::mutex> guard(lock_);
            // Both are needed, as commands read the configuration right after opening. A refused
            // login does not end this wait by itself: it goes on until the session ends or the
            // limit passes, and the refusal stored in `lastReport_` is then the reason given.
            return loggedIn_ && configured_;
        },
        limit);
    if (wait == Wait::Done) return true;
    *reason = reasonFor(wait, limit);
    return false;
}

RecorderConnection::Wait RecorderConnection::waitUntil(const std::function<bool()>& done,
                                                       const Deadline& deadline,
                                                       bool untilInterrupted) {
    for (;;) {
        // Called without `lock_`, because conditions use getters such as `liveLost()` that take
        // this non-recursive mutex themselves. Being tested first, a condition that holds wins
        // over an end, Ctrl-C or a deadline that came at the same moment.
        if (done()) return Wait::Done;
        std::unique_lock<std::mutex> guard(lock_);
        if (ended_) return Wait::Ended;
        // With `untilInterrupted` false the wait goes on after Ctrl-C, which lets a command still
        // collect outstanding answers before it closes.
        if (untilInterrupted && Deadline::interrupted()) return Wait::Interrupted;
        if (deadline.expired()) return Wait::Expired;
        // A signal sent between the test of `done` and taking the lock is missed, so the wait is
        // timed: the condition is tested again after 20 ms at most. Early or spurious wakeups
        // merely repeat the loop.
        changed_.wait_for(guard, kPoll);
    }
}

std::string RecorderConnection::reasonFor(Wait wait, const Deadline& deadline) const {
    const std::string name = session_.name();
    std::lock_guard<std::mutex> guard(lock_);
    char text[512];
    switch (wait) {
        case Wait::Done:
            return {};
        case Wait::Ended:
            // From the most specific reason to the least: a failed connect, then the last report,
            // then a plain disconnect.
            if (connectFailed_) return connectFailedLine(name);
            if (!lastReport_.empty()) return lastReport_;
            return reportLine(name, "Disconnected");
        case Wait::Expired:
            // A report that came in before the limit passed explains more than the timeout does,
            // so it is preferred.
            if (!lastReport_.empty()) return lastReport_;
            snprintf(text, sizeof text, "[%s] Timed out after %g seconds", name.c_str(),
                     deadline.seconds());
            return text;
        case Wait::Interrupted:
            return "Interrupted";
    }
    return {};
}

// For handlers whose results are kept outside this class, such as the rows of a printer or a
// failed recording: wakes `waitUntil` to test its condition again.
void RecorderConnection::notify() {
    std::lock_guard<std::mutex> guard(lock_);
    changed_.notify_all();
}

RecorderConnection::AlarmStates RecorderConnection::alarmStates() const {
    std::lock_guard<std::mutex> guard(lock_);
    return alarms_;
}

std::optional<uint8_t> RecorderConnection::configurationSaved() const {
    std::lock_guard<std::mutex> guard(lock_);
    return saved_;
}

std::optional<std::array<uint8_t, 3>> RecorderConnection::alarmSetResult() const {
    std::lock_guard<std::mutex> guard(lock_);
    return alarmSetResult_;
}

// Call it before a request whose answer is to be awaited: the output goes back to unknown and the
// last set result is dropped, so that an older answer cannot pass for the new one. An index out of
// range leaves the states alone but still drops the result.
void RecorderConnection::forgetOutput(int index) {
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= 0 && size_t(index) < alarms_.outputs.size()) alarms_.outputs[size_t(index)] = -1;
    alarmSetResult_.reset();
}

int RecorderConnection::ptzReplies() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ptzReplies_;
}

bool RecorderConnection::liveLost() const {
    std::lock_guard<std::mutex> guard(lock_);
    return liveLost_;
}

bool RecorderConnection::backupLost() const {
    std::lock_guard<std::mutex> guard(lock_);
    return backupLost_;
}

bool RecorderConnection::backupClosed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return backupClosed_;
}

void RecorderConnection::onBackupClosed() {
    std::lock_guard<std::mutex> guard(lock_);
    backupClosed_ = true;
    changed_.notify_all();
}

void RecorderConnection::onConnectFailed() {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    connectFailed_ = true;
    changed_.notify_all();
}

void RecorderConnection::onDisconnected() {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    changed_.notify_all();
}

void RecorderConnection::onLoginResult(const protocol::LoginResult& result) {
    std::lock_guard<std::mutex> guard(lock_);
    loggedIn_ = result.accepted;
    // A report already stored is kept, as it says more than the bare code.
    if (!result.accepted && lastReport_.empty()) {
        // A refusal code without a text of its own.
        lastReport_ = reportLine(session_.name(),
                                 "Login refused (code " + std::to_string(result.refusalCode) + ")");
    }
    changed_.notify_all();
}

// Losing a secondary link does not set `ended_`, so `waitUntil` carries on; a command that depends
// on the link has to test `liveLost()` or `backupLost()` in its own condition. For other links
// nothing is stored, though waiters still wake.
void RecorderConnection::noteLost(ServerSession::Link link) {
    std::lock_guard<std::mutex> guard(lock_);
    if (link == ServerSession::Link::Live) liveLost_ = true;
    if (link == ServerSession::Link::Backup) backupLost_ = true;
    changed_.notify_all();
}

void RecorderConnection::onSecondaryConnect(ServerSession::Link link, bool connected) {
    if (!connected) noteLost(link);
}

void RecorderConnection::onSecondaryLogin(ServerSession::Link link,
                                          const protocol::LoginResult& result) {
    if (!result.accepted) noteLost(link);
}

void RecorderConnection::onSecondaryEnded(ServerSession::Link link) {
    noteLost(link);
}

void RecorderConnection::onConfiguration() {
    std::lock_guard<std::mutex> guard(lock_);
    configured_ = true;
    changed_.notify_all();
}

void RecorderConnection::onConfigurationSaved(uint8_t result) {
    std::lock_guard<std::mutex> guard(lock_);
    saved_ = result;
    changed_.notify_all();
}

void RecorderConnection::onAlarmOutSetResult(const std::array<uint8_t, 3>& result) {
    std::lock_guard<std::mutex> guard(lock_);
    alarmSetResult_ = result;
    changed_.notify_all();
}

void RecorderConnection::onPtzResult(const std::array<uint8_t, 3>&) {
    std::lock_guard<std::mutex> guard(lock_);
    // Counts answers whatever their content; the PTZ command compares the count with the number of
    // requests it has written.
    ++ptzReplies_;
    changed_.notify_all();
}

void RecorderConnection::onEventNotice(ServerSession::Link from,
                                       const protocol::EventNotice& notice) {
    // Called without `lock_`, since handlers call `notify()`, which takes it. The handler is also
    // read without the lock, so it has to be set before `open`.
    if (noticeHandler_) noticeHandler_(from, notice);
}

void RecorderConnection::onAlarmOutState(ServerSession::Link, const protocol::AlarmOutState& s) {
    // The index comes from the recorder and is checked before use; a state beyond the array is
    // ignored.
    if (s.index >= alarms_.outputs.size()) return;
    std::lock_guard<std::mutex> guard(lock_);
    alarms_.outputs[s.index] = s.on ? 1 : 0;
    changed_.notify_all();
}

void RecorderConnection::onAlarmInState(ServerSession::Link, const protocol::AlarmInState& s) {
    if (s.index >= alarms_.inputs.size()) return;
    std::lock_guard<std::mutex> guard(lock_);
    alarms_.inputs[s.index] = s.active ? 1 : 0;
    changed_.notify_all();
}

void RecorderConnection::onLiveFrame(ServerSession::Link, const CDataHdr& header, uint8_t* payload,
                                     size_t size) {
    // The handler works on the delivering thread, so a slow one holds up the frames behind it. As
    // with notices, no lock is held.
    if (frameHandler_) frameHandler_(header, payload, size);
}

void RecorderConnection::onReport(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    // The newest report replaces the one before, so `reasonFor` gives the last thing reported.
    lastReport_ = text;
    changed_.notify_all();
}
