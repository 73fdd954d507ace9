/*
 * Runs a recorder's connections as a chain: connectServer starts the command connection, whose
 * thread hands the login result to handleLoginResult, which opens the secondary connections one by
 * one through connectSecondary. The pointers and the recorder's description are shared between
 * threads under lock_, while connecting, joining and deleting happen outside it, because the hooks
 * take that lock themselves. A later reopen goes through the same connectSecondary from a worker
 * thread that empties a queue. disconnectAll ends the threads that can open connections before it
 * takes the connections away.
 */
#include "protocol/ServerSession.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "foundation/ScopedLock.h"
#include "protocol/BackupSocketClient.h"
#include "protocol/EventMsgSocketClient.h"
#include "protocol/LiveSocketClient.h"
#include "protocol/ProtocolTexts.h"
#include "protocol/PtzRequests.h"
#include "protocol/SecondarySocketClient.h"
#include "protocol/ServerSessionLinks.h"

namespace {

// One of the system's texts with its "%s" fields filled in.
template <class... Texts>
std::string formatText(const char* format, const Texts&... texts) {
    // The first call has no buffer and only measures. The number of "%s" fields must match the
    // number of texts, and each text must be a std::string.
    const int length = snprintf(nullptr, 0, format, texts.c_str()...);
    if (length <= 0) return {};
    // One byte more for the terminating zero, which the resize drops: "Failed to connect [%s]"
    // with "Gate" measures 24, so 25 bytes are written and 24 kept.
    std::string out(size_t(length) + 1, '\0');
    snprintf(out.data(), out.size(), format, texts.c_str()...);
    out.resize(size_t(length));
    return out;
}

// Event notice codes of class 1 that the session reacts to.
constexpr uint16_t kConfigurationChanged = 200;
constexpr uint16_t kMaxConnection = 512;

}  // namespace

// The names are literals, so the pointer stays valid for the whole run.
const char* ServerSession::linkName(Link link) {
    switch (link) {
        case Link::Command:
            return "command";
        case Link::Live:
            return "live";
        case Link::Event:
            return "event";
        case Link::Audio:
            return "audio";
        case Link::Backup:
            return "backup";
    }
    return "?";
}

// The listener is kept by reference and must outlive the session: hooks can still run while the
// destructor joins the threads.
ServerSession::ServerSession(Listener& listener) : listener_(listener) {}

ServerSession::~ServerSession() {
    disconnectAll();
}

// True means that the thread runs, not that the login succeeded; that arrives later through the
// listener. A connection still connecting or logging in does not count as logged in and is torn
// down and started again.
bool ServerSession::connectServer(const Settings& settings) {
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        // The new settings are ignored here, even if they name another host: to change host, call
        // disconnectAll first.
        if (command_ && command_->isLoggedIn()) return true;
    }
    disconnectAll();
    CommandLink* command;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        settings_ = settings;
        // Forgotten so that name() cannot give a new host the previous recorder's name. counts_ is
        // left alone.
        hasServerInfo_ = false;
        serverInfo_ = protocol::ServerInfo{};
        command_ = std::make_unique<CommandLink>(*this);
        if (testLimits_) command_->setTimeLimitsForTest(commandLimits_);
        // Started through a plain pointer after lock_ is released, since the new thread's handlers
        // take that lock.
        command = command_.get();
    }
    // The object stays until the next connectServer or disconnectAll, which
    // only this (the owner's) thread calls.
    return command->start(settings.host, settings.port, settings.userName, settings.password) == 0;
}

// Puts a new object into the slot under lock_, then removes the old one and connects without it.
// The caller must hold neither lock.
template <class L>
bool ServerSession::connectSecondary(std::unique_ptr<L>& slot, Link link, int portOffset,
                                     uint32_t loginId, bool replace) {
    // A second caller for the same link waits here, then finds it logged in and returns true
    // without opening another, unless `replace` is set.
    Zu::ScopedLock<std::mutex> opening(openLock_);
    std::unique_ptr<L> old;
    L* fresh;
    Settings settings;
    int receiveMs;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        // disconnectAll sets this flag and stops the slots' objects in one hold of lock_. So
        // either the flag is seen here, or the new object is already in its slot and gets stopped
        // there; no connect slips between.
        if (disconnecting_) return false;
        if (slot && slot->isLoggedIn() && !replace) return true;
        old = std::move(slot);
        // Marked before the object is stopped, so that its end is not reported to the listener as
        // a lost connection.
        if (old) old->replaced = true;
        slot = std::make_unique<L>(*this);
        fresh = slot.get();
        settings = settings_;
        // 0 leaves the link its own limit.
        receiveMs = testLimits_ ? secondaryReceiveMs_ : 0;
    }
    // The old thread may be in a hook that needs lock_, as an event notice does through command();
    // joining it with the lock held would deadlock.
    old.reset();  // stopped and joined outside the lock
    if (receiveMs != 0) fresh->setReceiveLimitForTest(receiveMs);
    // Given before connecting, so that the first event already finds a context;
    // handleConfiguration renews it when a document loads later.
    if constexpr (std::is_same_v<L, EventLink>) {
        SocketClient* command = this->command();
        if (command) {
            fresh->setEmergencyContext(
                protocol::emergencyContextFrom(command->configuration(), cameraCount()));
        }
    }
    // `fresh` is deleted only by disconnectAll after this thread (the command
    // connection's or the reopen worker) has ended, or by the next connect,
    // which waits for openLock_.
    const bool connected = fresh->connect(settings.host, settings.port + portOffset,
                                          settings.userName, settings.password, loginId);
    // Only real attempts are reported: the two early returns skip this. openLock_ is still held,
    // so the hook must not call connectLive or its siblings.
    listener_.onSecondaryConnect(link, connected);
    return connected;
}

bool ServerSession::connectLive(uint32_t loginId) {
    return connectSecondary(live_, Link::Live, protocol::kLivePortOffset, loginId);
}

// The opening order is not the port order: with the command connection on port 5000, this one goes
// to 5003 and audio, opened next, to 5002.
bool ServerSession::connectEvent(uint32_t loginId) {
    return connectSecondary(event_, Link::Event, protocol::kEventPortOffset, loginId);
}

bool ServerSession::connectAudio(uint32_t loginId) {
    return connectSecondary(audio_, Link::Audio, protocol::kAudioPortOffset, loginId);
}

bool ServerSession::connectBackup(uint32_t loginId) {
    return connectSecondary(backup_, Link::Backup, protocol::kBackupPortOffset, loginId);
}

// Turns a link value into its typed slot and port offset for the reopen worker. The command
// connection has no slot here and gives false.
bool ServerSession::connectLink(Link link, uint32_t loginId, bool replace) {
    switch (link) {
        case Link::Live:
            return connectSecondary(live_, link, protocol::kLivePortOffset, loginId, replace);
        case Link::Event:
            return connectSecondary(event_, link, protocol::kEventPortOffset, loginId, replace);
        case Link::Audio:
            return connectSecondary(audio_, link, protocol::kAudioPortOffset, loginId, replace);
        case Link::Backup:
            return connectSecondary(backup_, link, protocol::kBackupPortOffset, loginId, replace);
        case Link::Command:
            break;
    }
    return false;
}

// True means queued, not connected.
bool ServerSession::reopenSecondary(Link link) {
    if (link == Link::Command) return false;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        if (disconnecting_ || !command_ || !command_->isLoggedIn()) return false;
        // A link that is still waiting is not queued twice: two requests for Live before the
        // worker takes it give one reopen.
        if (std::find(reopenQueue_.begin(), reopenQueue_.end(), link) == reopenQueue_.end())
            reopenQueue_.push_back(link);
        // The worker clears this flag in the same hold of lock_ in which it finds the queue empty,
        // so a link added above is never left behind.
        if (reopenRunning_) return true;  // the worker takes it next
        reopenRunning_ = true;
    }
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // finished worker is joined first.
    joinReopen();  // the last worker has finished
    reopenWorker_ = std::thread([this] { reopenQueued(); });
    return true;
}

// The reopen worker.
void ServerSession::reopenQueued() {
    for (;;) {
        Link link;
        uint32_t loginId;
        {
            Zu::ScopedLock<std::mutex> guard(lock_);
            // When the login has ended, waiting links are dropped; the next login opens its own.
            if (reopenQueue_.empty() || disconnecting_ || !command_ || !command_->isLoggedIn()) {
                reopenQueue_.clear();
                reopenRunning_ = false;
                return;
            }
            link = reopenQueue_.front();
            // Removed before the connect, so that a request for the same link during it is queued
            // again and runs afterwards.
            reopenQueue_.erase(reopenQueue_.begin());
            loginId = command_->loginId();
        }
        // A failure is not retried; the worker goes on to the next link.
        if (!connectLink(link, loginId, true)) {
            printf("ServerSession::reopenSecondary [%s] the %s connection did not open\n",
                   name().c_str(), linkName(link));
        }
    }
}

// Does nothing when no worker was started or it was joined before. Must not be called with lock_
// held, as the worker needs it to finish.
void ServerSession::joinReopen() {
    if (reopenWorker_.joinable()) reopenWorker_.join();
}

void ServerSession::disconnectAll() {
    CommandLink* command;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        // Stays set until the end, so that connectSecondary and reopenSecondary refuse meanwhile.
        disconnecting_ = true;
        command = command_.get();
        if (command) command->stop();
        // Wakes a secondary connect that the command connection's thread may
        // be blocked in; the object is not deleted while the lock is held.
        if (live_) live_->stop();
        if (event_) event_->stop();
        if (audio_) audio_->stop();
        if (backup_) backup_->stop();
    }
    // The command connection first: once its thread has ended, no login can
    // open a secondary connection any more; nor can a reopen once its worker
    // has seen disconnecting_ (a connect under way was woken above).
    if (command) command->wait();
    joinReopen();

    std::unique_ptr<CommandLink> oldCommand;
    std::unique_ptr<LiveLink> live;
    std::unique_ptr<EventLink> event;
    std::unique_ptr<AudioLink> audio;
    std::unique_ptr<BackupLink> backup;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        // Once moved out, the connections are gone for every query: a hook still running on the
        // event thread gets null from command() and skips its request.
        oldCommand = std::move(command_);
        live = std::move(live_);
        event = std::move(event_);
        audio = std::move(audio_);
        backup = std::move(backup_);
    }
    // All are stopped before any is waited for, so they wind down side by side instead of one
    // after another.
    Zu::Thread* secondaries[] = {live.get(), event.get(), audio.get(), backup.get()};
    for (Zu::Thread* t : secondaries)
        if (t) t->stop();
    for (Zu::Thread* t : secondaries)
        if (t) t->wait();
    // Hooks of one connection may use the others (the event connection asks
    // the command connection for the document): nothing is deleted before all
    // of them have ended.
    live.reset();
    event.reset();
    audio.reset();
    backup.reset();
    {
        // A worker holding a lease on the stopped connection lets go soon:
        // its sends fail at once.
        std::unique_lock<std::shared_mutex> noLeases(commandUse_);
        // A lease taken after this finds command_ already empty, so it cannot reach the deleted
        // object.
        oldCommand.reset();
    }

    Zu::ScopedLock<std::mutex> guard(lock_);
    // The description and the counts stay, so name() and cameraCount() still answer while
    // disconnected.
    firmware_.clear();
    disconnecting_ = false;
}

// Takes lock_, so handlers leave their locked block before they build a report with it.
std::string ServerSession::name() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    if (!settings_.name.empty()) return settings_.name;
    if (hasServerInfo_ && !serverInfo_.name.empty()) return serverInfo_.name;
    return settings_.host;
}

ServerSession::Settings ServerSession::settings() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return settings_;
}

bool ServerSession::isLoggedIn() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return command_ && command_->isLoggedIn();
}

bool ServerSession::isInitialising() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return command_ && command_->isInitialising();
}

bool ServerSession::isLoggedIn(Link link) const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    switch (link) {
        case Link::Command:
            return command_ && command_->isLoggedIn();
        case Link::Live:
            return live_ && live_->isLoggedIn();
        case Link::Event:
            return event_ && event_->isLoggedIn();
        case Link::Audio:
            return audio_ && audio_->isLoggedIn();
        case Link::Backup:
            return backup_ && backup_->isLoggedIn();
    }
    return false;
}

ServerSession::LinkProblem ServerSession::linkProblem(Link link) const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    const SecondarySocketClient* c = nullptr;
    switch (link) {
        case Link::Command:
            break;
        case Link::Live:
            c = live_.get();
            break;
        case Link::Event:
            c = event_.get();
            break;
        case Link::Audio:
            c = audio_.get();
            break;
        case Link::Backup:
            c = backup_.get();
            break;
    }
    // A missing link, a logged-in one and Link::Command all give the empty answer.
    if (!c || c->isLoggedIn()) return {};
    return LinkProblem{c->loginRefused(), c->endCause()};
}

protocol::ServerInfo ServerSession::serverInfo() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return serverInfo_;
}

bool ServerSession::hasServerInfo() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return hasServerInfo_;
}

protocol::ModelCounts ServerSession::counts() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return counts_;
}

// Takes lock_ twice in turn, so call it without the lock. If the first description has code 12,
// the channel count answers; if an earlier one gave 8 cameras, the answer stays 8.
int ServerSession::cameraCount() const {
    const protocol::ModelCounts c = counts();
    if (c.known) return c.cameras;
    SocketClient* command = this->command();
    return command ? command->channelCount() : 0;
}

std::string ServerSession::firmware() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return firmware_;
}

SocketClient* ServerSession::command() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return command_.get();
}

ServerSession::CommandLease ServerSession::leaseCommand() const {
    // Taken before the pointer is read: the other way round, disconnectAll could delete the
    // connection in between. An empty lease holds the lock too.
    std::shared_lock<std::shared_mutex> use(commandUse_);
    SocketClient* client = command();
    return CommandLease(std::move(use), client);
}

bool ServerSession::bindBackup(BackupHandler& handler) {
    Zu::ScopedLock<std::mutex> guard(backupLock_);
    // Binding the same handler again succeeds and is not counted: one unbindBackup releases it.
    if (backupHandler_ && backupHandler_ != &handler) return false;
    backupHandler_ = &handler;
    return true;
}

void ServerSession::unbindBackup(BackupHandler& handler) {
    Zu::ScopedLock<std::mutex> guard(backupLock_);
    if (backupHandler_ == &handler) backupHandler_ = nullptr;
}

// Command connection thread.
void ServerSession::handleBackupClosed() {
    listener_.onBackupClosed();
    toBackupHandler([](BackupHandler& h) { h.onBackupClosed(); });
}

bool ServerSession::ptzMove(uint8_t channel, uint8_t command, uint8_t value, uint8_t speed,
                            int* written) {
    SocketClient* client = this->command();
    // Without a command connection this is false and `written` is left unchanged.
    return client && protocol::sendPtzMove(*client, channel, command, value, speed, written);
}

void ServerSession::setTimeLimitsForTest(const SocketClient::TimeLimits& limits,
                                         int secondaryReceiveMs) {
    Zu::ScopedLock<std::mutex> guard(lock_);
    testLimits_ = true;
    commandLimits_ = limits;
    secondaryReceiveMs_ = secondaryReceiveMs;
}

// Command connection thread.
void ServerSession::handleServerInfo(const protocol::ServerInfo& info) {
    // A description of another version is not stored, yet the listener still receives it below.
    const bool versionKnown = info.protocolVersion == 1;
    const protocol::ModelCounts counts = protocol::modelCounts(info.modelCode, info.variant);
    if (versionKnown) {
        Zu::ScopedLock<std::mutex> guard(lock_);
        serverInfo_ = info;
        hasServerInfo_ = true;
        firmware_ = info.firmware;
        // An unsupported model code leaves the counts as they were.
        if (counts.known) counts_ = counts;
    }
    // Called after storing and without lock_, so the hook can query the session and sees the new
    // values.
    listener_.onServerInfo(info);
    // At most one report: version 2 with model code 12 reports the version only.
    if (!versionKnown) {
        report(formatText(protocol::text::kReport, name(),
                          std::string(protocol::text::kInvalidProtocolVersion)));
    } else if (!counts.known) {
        char text[64];
        snprintf(text, sizeof text, protocol::text::kUnsupportedModel, int(info.modelCode));
        report(formatText(protocol::text::kReport, name(), std::string(text)));
    }
}

bool ServerSession::stopRequested() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return disconnecting_ || !command_ || command_->isStopRequested();
}

// Command connection thread.
void ServerSession::handleLoginResult(const protocol::LoginResult& result) {
    // The connects run one after another on this thread. Their results are not looked at, so a
    // failed live connection does not keep the event connection from being tried.
    if (result.accepted) {
        // In this order, each only while the session is not being stopped.
        bool (ServerSession::*const connects[])(uint32_t) = {
            &ServerSession::connectLive, &ServerSession::connectEvent, &ServerSession::connectAudio,
            &ServerSession::connectBackup};
        for (auto connect : connects) {
            // Asked before each connect, so that a disconnectAll begun during the first does not
            // have to wait for the rest.
            if (stopRequested()) break;
            (this->*connect)(result.loginId);
        }
    } else if (const char* reason = protocol::text::loginRefusal(result.refusalCode)) {
        // A refusal code without a text gives no report; the listener still gets the result.
        report(formatText(protocol::text::kReport, name(), std::string(reason)));
    }
    listener_.onLoginResult(result);
}

// Command connection thread.
void ServerSession::handleConfiguration() {
    // Not checked for null: disconnectAll waits for this thread before it moves command_ away, so
    // this must stay on the command connection's thread.
    SocketClient* command = this->command();
    const protocol::EmergencyContext context =
        protocol::emergencyContextFrom(command->configuration(), cameraCount());
    {
        // The event connection is replaced only on this thread; the lock keeps
        // disconnectAll from moving it away meanwhile.
        Zu::ScopedLock<std::mutex> guard(lock_);
        // Without an event connection nothing is lost, as connectSecondary builds the context for
        // a new one itself.
        if (event_) event_->setEmergencyContext(context);
    }
    listener_.onConfiguration();
}

// Command connection thread.
void ServerSession::handleConfigurationSaved(uint8_t result) {
    // 0 alone means that saving failed.
    if (result == 0) report(formatText(protocol::text::kConfigurationNotSaved, name()));
    listener_.onConfigurationSaved(result);
}

// Command or event connection thread.
void ServerSession::handleEventNotice(Link from, const protocol::EventNotice& notice) {
    // The listener sees each notice, whatever its class; the session itself reacts to class 1
    // only, so code 200 in class 2 requests nothing.
    listener_.onEventNotice(from, notice);
    if (notice.eventClass != 1) return;
    if (notice.code == kConfigurationChanged) {
        // The recorder's configuration changed: ask for the new document.
        if (SocketClient* command = this->command()) command->sendConfigurationRequest();
    } else if (notice.code == kMaxConnection) {
        report(formatText(protocol::text::kMaxConnectionExceeded, name()));
    }
}

// Drops line ends at the end of the text only: "Done.\r\n" becomes "Done.", while breaks inside it
// stay. A text of nothing but line ends is still passed on, empty.
void ServerSession::report(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    listener_.onReport(line);
}
