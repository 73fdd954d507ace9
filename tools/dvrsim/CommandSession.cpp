/*
 * Serves one client's command connection on its own thread: a login exchange first, then a loop
 * that alternates timer work with reading and dispatching one request at a time. A successful
 * login sets group_, the state shared with the session's other connections, and search_, so no
 * request may be handled before it. Most requests are answered at once through link_, while backup
 * requests are passed to the backup connection's thread. A handler that returns false ends the
 * loop, and with it the session group.
 */
#include "dvrsim/CommandSession.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "dvrsim/BackupSession.h"
#include "dvrsim/Codes.h"
#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"
#include "dvrsim/UpgradeReceiver.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

namespace {

constexpr size_t kMaxUpload = 1048576;        // largest configuration upload taken
constexpr double kProbeAnswerSeconds = 10.0;  // time the client has to echo a probe
// The longest wait for input, and so the delay with which an idle connection notices a stop
// request or a timer that fell due.
constexpr int kTickMs = 50;

}  // namespace

CommandSession::CommandSession(Recorder& recorder, int fd)
    : Connection(recorder, ConnKind::Command, fd) {}

// The thread runs serve() on this class's members, so it must have finished before they are
// destroyed; stopping it in the base destructor would be too late.
CommandSession::~CommandSession() {
    stop();
    wait();
}

void CommandSession::serve() {
    if (!login()) return;
    // Quiet time counts from the end of the login, so a slow login does not bring the first probe
    // forward.
    lastReceived_ = Clock::now();
    std::vector<uint8_t> m;
    while (!isStopRequested()) {
        // Timers run before every wait, so a client that sends without pause cannot hold back
        // notices.
        if (!serviceTimers(Clock::now())) break;
        const int ready = waitInput(kTickMs);
        if (ready < 0) break;
        if (ready == 0) continue;
        if (readRequest(&m, kMaxUpload) != ReadResult::Ok) break;
        lastReceived_ = Clock::now();
        if (!handle(m)) break;
    }
    // Reached only after a successful login, so group_ is set here.
    group_->end();
}

// Returns false whatever the send gave, so login() can return it directly and serve() stops before
// it touches group_.
bool CommandSession::refuse(const std::string& user, uint8_t code) {
    link_.send(msg::loginResult(user, false, code, 0));
    // Let the client read the refusal before the stream ends.
    return false;
}

bool CommandSession::login() {
    msg::LoginRequest request;
    if (!readLogin(&request)) return false;
    // The description goes out before the credentials are judged, so a refused client receives it
    // too.
    if (!link_.send(msg::serverDescription(recorder_.description()))) return false;
    // A refuse option of 0 or more is itself the code sent, for any user and password; a negative
    // one leaves the decision to the accounts.
    if (recorder_.options().refuse >= 0)
        return refuse(request.user, uint8_t(recorder_.options().refuse));
    Account account;
    switch (recorder_.checkLogin(request.user, request.password, &account)) {
        case LoginCheck::UnknownUser:
            return refuse(request.user, 2);
        case LoginCheck::WrongPassword:
            return refuse(request.user, 1);
        case LoginCheck::Accepted:
            break;
    }
    // Opened before the result is sent, because the result carries the group's login id.
    group_ = recorder_.openSession(account);
    search_ = std::make_unique<SearchService>(recorder_.scenario(), recorder_.model(),
                                              recorder_.cameras());
    return link_.send(msg::loginResult(request.user, true, 0, group_->loginId()));
}

bool CommandSession::sendAll(const std::vector<msg::Bytes>& messages) {
    for (const auto& m : messages)
        if (!link_.send(m)) return false;
    return true;
}

bool CommandSession::serviceTimers(Clock::time_point now) {
    group_->advance(now);
    if (!sendAll(group_->takeCommandNotices())) return false;
    const double probe = recorder_.scenario().keepAliveProbe;
    // Without probes a silent client is never dropped here; its notices have already gone out
    // above.
    if (probe <= 0) return true;
    // With a probe time of 30, a client silent for 30 seconds gets one probe and has 10 more
    // seconds to answer. Only a keep-alive message or reply clears the flag; other requests renew
    // lastReceived_ but do not count as the answer.
    if (probeOutstanding_) {
        if (std::chrono::duration<double>(now - probeSent_).count() <= kProbeAnswerSeconds)
            return true;
        printf(
            "CommandSession::serviceTimers the client did not answer the keep-alive probe; "
            "ending the connection\n");
        return false;
    }
    if (std::chrono::duration<double>(now - lastReceived_).count() < probe) return true;
    probeOutstanding_ = true;
    probeSent_ = now;
    return link_.send(msg::headerOnly(msg::kKeepAlive));
}

// Returns false to end the connection. The cases read m[2] to m[5] directly, so a message must
// already have its type's full length when it gets here.
bool CommandSession::handle(const std::vector<uint8_t>& m) {
    const uint8_t type = m[0];
    switch (type) {
        case msg::kLoginAck:
        case msg::kLiveFrameAck:
            return true;
        case msg::kConfigRequest:
            return link_.send(msg::configuration(recorder_.document()));
        case msg::kConfigUpload:
            return handleConfigUpload(m);
        case msg::kKeepAlive:
            // The echo of our own probe, or the client's probe.
            if (probeOutstanding_) {
                // The echo is not answered, or the two sides would keep replying to each other.
                probeOutstanding_ = false;
                return true;
            }
            return link_.send(msg::headerOnly(msg::kKeepAliveReply));
        case msg::kKeepAliveReply:
            probeOutstanding_ = false;
            return true;
        case msg::kLiveStart:
        case msg::kLiveStop:
            return handleLive(m, type == msg::kLiveStart);
        case msg::kCalendar:
        case msg::kMinuteMap:
        case msg::kSearchStart:
        case msg::kSearchData:
        case msg::kSearchStop:
        case msg::kSearchSpeed:
            return handleSearch(m);
        case msg::kPtz:
            return link_.send(msg::ptzReply(m[2], m[3], 1));
        case msg::kEventReportStart:
            group_->startReports();
            return true;
        case msg::kImageAdjust:
            return link_.send(msg::imageAdjustReply(m[2], m[3], m[4], m[5]));
        case msg::kUpgradeStart:
            return handleUpgrade(m);
        case msg::kAlarmOutRequest:
            for (int i = 0; i < alarmOutCount(recorder_.model()); ++i)
                if (!link_.send(msg::alarmOutState(uint8_t(i), group_->alarmOut(i)))) return false;
            return true;
        case msg::kAlarmInRequest:
            for (int i = 0; i < alarmInCount(recorder_.model()); ++i)
                if (!link_.send(msg::alarmInState(uint8_t(i), group_->alarmIn(i)))) return false;
            return true;
        case msg::kAlarmOutSet: {
            const int index = m[2];
            // Any nonzero byte switches the output on: for 5 the group stores 1, the reply repeats
            // 5 and the state message says 1.
            const uint8_t state = m[3] ? 1 : 0;
            // An output the model lacks is refused with 0 and leaves the group unchanged; the
            // connection goes on.
            if (index >= alarmOutCount(recorder_.model()))
                return link_.send(msg::alarmOutSetReply(m[2], m[3], 0));
            group_->setAlarmOut(index, state);
            return link_.send(msg::alarmOutSetReply(m[2], m[3], 1)) &&
                   link_.send(msg::alarmOutState(uint8_t(index), state));
        }
        case msg::kBackupSearch:
        case msg::kBackupData:
        case msg::kBackupEnd:
            return handleBackup(m);
        default:
            printf(
                "CommandSession::handle type %d is not taken after the login; ending the "
                "connection\n",
                type);
            return false;
    }
}

// The document starts at byte 6, so the message must hold at least 6 bytes. A scenario result of 0
// plays a failed save: nothing is stored. Any other result is sent only if the document was
// stored, else 0.
bool CommandSession::handleConfigUpload(const std::vector<uint8_t>& m) {
    const std::string document(m.begin() + 6, m.end());
    uint8_t result = uint8_t(recorder_.scenario().configSaveResult);
    if (result != 0) {
        std::string why;
        if (!recorder_.storeDocument(document, &why)) {
            printf("CommandSession::handleConfigUpload the document is not kept: %s\n",
                   why.c_str());
            result = 0;
        }
    }
    return link_.send(msg::oneByte(msg::kConfigSaved, 0, result));
}

bool CommandSession::handleLive(const std::vector<uint8_t>& m, bool start) {
    const int channel = m[2];
    const bool valid = channel <= recorder_.cameras();
    if (valid) group_->setLive(channel, start);
    // A channel above the camera count changes nothing but is still answered, with status 1.
    return link_.send(
        msg::oneByte(start ? msg::kLiveStartResult : msg::kLiveStopResult, valid ? 0 : 1, m[2]));
}

bool CommandSession::handleSearch(const std::vector<uint8_t>& m) {
    return search_->handle(m, link_);
}

// Occupies the session's thread until the transfer is over, so no notices or probes go out
// meanwhile.
bool CommandSession::handleUpgrade(const std::vector<uint8_t>& m) {
    UpgradeReceiver upgrade(recorder_.journal());
    auto receive = [this](uint8_t* buffer, size_t n) -> size_t {
        const int got = link_.socket().recvPacket(buffer, unsigned(n));
        if (got > 0) return size_t(got);
        // Dropped bytes are counted as received, so the receiver's progress through the upload
        // includes them; other failures give 0.
        return got == -2 ? link_.socket().lostBytes() : 0;  // bytes a time limit dropped
    };
    auto result = [this] {
        return link_.send(
            msg::oneByte(msg::kUpgradeResult, 0, uint8_t(recorder_.scenario().upgradeResult)));
    };
    // After an early answer: what the client still sends, until it has been
    // quiet for a second.
    auto drain = [this](uint8_t* buffer, size_t n) -> size_t {
        if (link_.socket().waitReadable(1000) <= 0) return 0;
        const int available = link_.socket().bytesAvailable();
        if (available <= 0) return 0;
        // Asks for no more than has arrived, so the read need not wait to fill the buffer: with
        // 300 bytes there and n at 4096, it takes 300.
        const unsigned want = unsigned(available) < n ? unsigned(available) : unsigned(n);
        const int got = link_.socket().recvPacket(buffer, want);
        return got > 0 ? size_t(got) : 0;
    };
    const uint64_t answerAfter = recorder_.scenario().upgrade.answerAfter;
    switch (upgrade.run(m, receive, answerAfter, result, drain)) {
        case UpgradeReceiver::Outcome::CutShort:
            return false;
        case UpgradeReceiver::Outcome::Answered:
            return true;  // the result went out early; no restart
        case UpgradeReceiver::Outcome::Whole:
            break;
    }
    // A recorder that writes its flash answers late; what the client sends
    // meanwhile waits for the next turn of the session.
    const double delay = recorder_.scenario().upgrade.resultDelay;
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(delay));
    // Sleeps in short steps so that a stop request or a lost client ends the wait early; a delay
    // of 0 skips it.
    while (Clock::now() < due) {
        if (isStopRequested() || link_.ended()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The result goes out before the restart, which could otherwise cut the connection first.
    if (!result()) return false;
    if (recorder_.scenario().upgrade.rebootSeconds > 0)
        recorder_.reboot(recorder_.scenario().upgrade.rebootSeconds);
    return true;
}

bool CommandSession::handleBackup(const std::vector<uint8_t>& m) {
    // Answered here on the command connection, without waiting for requests still queued on the
    // backup connection.
    if (m[0] == msg::kBackupEnd) return link_.send(msg::headerOnly(msg::kBackupClosed));
    // The answers go out on the session's backup connection, from its thread.
    std::shared_ptr<Connection> backup = group_->secondary(ConnKind::Backup);
    if (!backup) {
        printf("CommandSession::handleBackup type %d without a backup connection; not answered\n",
               m[0]);
        return true;
    }
    // The cast is unchecked: it relies on the group holding only a BackupSession under
    // ConnKind::Backup.
    std::static_pointer_cast<BackupSession>(backup)->queueRequest(m);
    return true;
}

}  // namespace dvrsim
