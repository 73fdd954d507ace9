#include "protocol/ServerSession.h"

#include <cstdio>
#include <type_traits>
#include <utility>

#include "foundation/ScopedLock.h"
#include "protocol/BackupSocketClient.h"
#include "protocol/EventMsgSocketClient.h"
#include "protocol/LiveSocketClient.h"
#include "protocol/ProtocolTexts.h"
#include "protocol/SecondarySocketClient.h"

namespace {

// One of the system's texts with its "%s" fields filled in.
template <class... Texts>
std::string formatText(const char* format, const Texts&... texts) {
    const int length = snprintf(nullptr, 0, format, texts.c_str()...);
    if (length <= 0) return {};
    std::string out(size_t(length) + 1, '\0');
    snprintf(out.data(), out.size(), format, texts.c_str()...);
    out.resize(size_t(length));
    return out;
}

// Event notice codes of class 1 that the session reacts to.
constexpr uint16_t kConfigurationChanged = 200;
constexpr uint16_t kMaxConnection = 512;

}  // namespace

// Any connection thread: one hook of the bound backup handler.
template <class Hook>
void ServerSession::toBackupHandler(Hook hook) {
    Zu::ScopedLock<std::mutex> guard(backupLock_);
    if (backupHandler_) hook(*backupHandler_);
}

// The command connection: every hook goes to the session or its listener.
class ServerSession::CommandLink : public SocketClient {
  public:
    explicit CommandLink(ServerSession& session) : session_(session) {}
    ~CommandLink() override {
        stop();
        wait();
    }

  protected:
    // All on this connection's thread.
    void onConnectFailed() override { session_.listener_.onConnectFailed(); }
    void onDisconnected() override { session_.listener_.onDisconnected(); }
    void onServerInfo(const protocol::ServerInfo& info) override {
        session_.handleServerInfo(info);
    }
    void onLoginResult(const protocol::LoginResult& result) override {
        session_.handleLoginResult(result);
    }
    void onConfiguration() override { session_.handleConfiguration(); }
    void onConfigurationSaved(uint8_t result) override {
        session_.handleConfigurationSaved(result);
    }
    void onKeepAliveEcho() override { session_.listener_.onKeepAliveEcho(); }
    void onLiveFrame(const CDataHdr& header, uint16_t, uint8_t* payload, size_t size) override {
        session_.listener_.onLiveFrame(Link::Command, header, payload, size);
    }
    void onMonthData(const protocol::MonthData& data) override {
        session_.listener_.onMonthData(data);
    }
    void onRecordMap(const protocol::RecordMap& map) override {
        session_.listener_.onRecordMap(map);
    }
    void onSearchStartResult(const protocol::SearchStartResult& result) override {
        session_.listener_.onSearchStartResult(result);
    }
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override {
        session_.listener_.onSearchData(status, channel, block, size);
    }
    void onPtzResult(const std::array<uint8_t, 3>& result) override {
        session_.listener_.onPtzResult(result);
    }
    void onEventNotice(const protocol::EventNotice& notice) override {
        session_.handleEventNotice(Link::Command, notice);
    }
    void onUpgradeResult(uint8_t result) override { session_.listener_.onUpgradeResult(result); }
    void onAlarmOutState(const protocol::AlarmOutState& state) override {
        session_.listener_.onAlarmOutState(Link::Command, state);
    }
    void onAlarmOutSetResult(const std::array<uint8_t, 3>& result) override {
        session_.listener_.onAlarmOutSetResult(result);
    }
    void onAlarmInState(const protocol::AlarmInState& state) override {
        session_.listener_.onAlarmInState(Link::Command, state);
    }
    void onBackupClosed() override { session_.handleBackupClosed(); }

  private:
    ServerSession& session_;
};

class ServerSession::LiveLink : public LiveSocketClient {
  public:
    explicit LiveLink(ServerSession& session) : session_(session) {}
    ~LiveLink() override {
        stop();
        wait();
    }

  protected:
    // This connection's thread.
    void onLoginResult(const protocol::LoginResult& result) override {
        session_.listener_.onSecondaryLogin(Link::Live, result);
    }
    void onEnded() override { session_.listener_.onSecondaryEnded(Link::Live); }
    void onLiveFrame(const CDataHdr& header, uint8_t* payload, size_t size) override {
        session_.listener_.onLiveFrame(Link::Live, header, payload, size);
    }

  private:
    ServerSession& session_;
};

class ServerSession::EventLink : public EventMsgSocketClient {
  public:
    explicit EventLink(ServerSession& session) : session_(session) {}
    ~EventLink() override {
        stop();
        wait();
    }

  protected:
    // This connection's thread.
    void onLoginResult(const protocol::LoginResult& result) override {
        session_.listener_.onSecondaryLogin(Link::Event, result);
    }
    void onEnded() override { session_.listener_.onSecondaryEnded(Link::Event); }
    void onEventNotice(const protocol::EventNotice& notice) override {
        session_.handleEventNotice(Link::Event, notice);
    }
    void onEmergencyCall(const protocol::EventNotice& notice,
                         const protocol::EmergencyCall& call) override {
        session_.listener_.onEmergencyCall(notice, call);
    }
    void onAlarmInState(const protocol::AlarmInState& state) override {
        session_.listener_.onAlarmInState(Link::Event, state);
    }
    void onAlarmOutState(const protocol::AlarmOutState& state) override {
        session_.listener_.onAlarmOutState(Link::Event, state);
    }

  private:
    ServerSession& session_;
};

class ServerSession::AudioLink : public AudioSocketClient {
  public:
    explicit AudioLink(ServerSession& session) : session_(session) {}
    ~AudioLink() override {
        stop();
        wait();
    }

  protected:
    // This connection's thread.
    void onLoginResult(const protocol::LoginResult& result) override {
        session_.listener_.onSecondaryLogin(Link::Audio, result);
    }
    void onEnded() override { session_.listener_.onSecondaryEnded(Link::Audio); }
    void onAudioData(const AudioHeader& header, const uint8_t* data, size_t size) override {
        session_.listener_.onAudioData(header, data, size);
    }

  private:
    ServerSession& session_;
};

// The backup connection: its answers go to the handler bound to the session.
class ServerSession::BackupLink : public BackupSocketClient {
  public:
    explicit BackupLink(ServerSession& session) : session_(session) {}
    ~BackupLink() override {
        stop();
        wait();
    }

  protected:
    // This connection's thread.
    void onBackupLogin(const protocol::LoginResult& result) override {
        session_.listener_.onSecondaryLogin(Link::Backup, result);
    }
    void onEnded() override {
        session_.listener_.onSecondaryEnded(Link::Backup);
        const std::string cause = endCause();
        session_.toBackupHandler([&](BackupHandler& h) { h.onBackupEnded(cause); });
    }
    void onReport(const char*, const std::string& text) override {
        session_.toBackupHandler([&](BackupHandler& h) { h.onBackupReport(text); });
    }
    void onFileEntry(const protocol::BackupEntry& entry, uint32_t count, uint32_t number) override {
        session_.toBackupHandler([&](BackupHandler& h) { h.onBackupEntry(entry, count, number); });
    }
    void onFileBegin(const protocol::BackupFileHeader& header) override {
        session_.toBackupHandler([&](BackupHandler& h) { h.onBackupFileBegin(header); });
    }
    void onDataChunk(const uint8_t* bytes, size_t length, uint32_t id1, uint32_t id2) override {
        session_.toBackupHandler(
            [&](BackupHandler& h) { h.onBackupData(bytes, length, id1, id2); });
    }
    void onIndexChunk(const uint8_t* bytes, size_t length, uint32_t id1, uint32_t id2) override {
        session_.toBackupHandler(
            [&](BackupHandler& h) { h.onBackupIndex(bytes, length, id1, id2); });
    }
    void onFileDone(const protocol::BackupFileHeader& header) override {
        session_.toBackupHandler([&](BackupHandler& h) { h.onBackupFileDone(header); });
    }

  private:
    ServerSession& session_;
};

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

ServerSession::ServerSession(Listener& listener) : listener_(listener) {}

ServerSession::~ServerSession() {
    disconnectAll();
}

bool ServerSession::connectServer(const Settings& settings) {
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        if (command_ && command_->isLoggedIn()) return true;
    }
    disconnectAll();
    CommandLink* command;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        settings_ = settings;
        hasServerInfo_ = false;
        serverInfo_ = protocol::ServerInfo{};
        command_ = std::make_unique<CommandLink>(*this);
        if (testLimits_) command_->setTimeLimitsForTest(commandLimits_);
        command = command_.get();
    }
    // The object stays until the next connectServer or disconnectAll, which
    // only this (the owner's) thread calls.
    return command->start(settings.host, settings.port, settings.userName, settings.password) == 0;
}

template <class L>
bool ServerSession::connectSecondary(std::unique_ptr<L>& slot, Link link, int portOffset,
                                     uint32_t loginId) {
    std::unique_ptr<L> old;
    L* fresh;
    Settings settings;
    int receiveMs;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        if (disconnecting_) return false;
        if (slot && slot->isLoggedIn()) return true;
        old = std::move(slot);
        slot = std::make_unique<L>(*this);
        fresh = slot.get();
        settings = settings_;
        receiveMs = testLimits_ ? secondaryReceiveMs_ : 0;
    }
    old.reset();  // stopped and joined outside the lock
    if (receiveMs != 0) fresh->setReceiveLimitForTest(receiveMs);
    if constexpr (std::is_same_v<L, EventLink>) {
        SocketClient* command = this->command();
        if (command) {
            fresh->setEmergencyContext(
                protocol::emergencyContextFrom(command->configuration(), cameraCount()));
        }
    }
    // `fresh` is deleted only by disconnectAll after this (the command
    // connection's) thread has ended, or by the next connect on this thread.
    const bool connected = fresh->connect(settings.host, settings.port + portOffset,
                                          settings.userName, settings.password, loginId);
    listener_.onSecondaryConnect(link, connected);
    return connected;
}

bool ServerSession::connectLive(uint32_t loginId) {
    return connectSecondary(live_, Link::Live, protocol::kLivePortOffset, loginId);
}

bool ServerSession::connectEvent(uint32_t loginId) {
    return connectSecondary(event_, Link::Event, protocol::kEventPortOffset, loginId);
}

bool ServerSession::connectAudio(uint32_t loginId) {
    return connectSecondary(audio_, Link::Audio, protocol::kAudioPortOffset, loginId);
}

bool ServerSession::connectBackup(uint32_t loginId) {
    return connectSecondary(backup_, Link::Backup, protocol::kBackupPortOffset, loginId);
}

void ServerSession::disconnectAll() {
    CommandLink* command;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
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
    // open a secondary connection any more.
    if (command) command->wait();

    std::unique_ptr<CommandLink> oldCommand;
    std::unique_ptr<LiveLink> live;
    std::unique_ptr<EventLink> event;
    std::unique_ptr<AudioLink> audio;
    std::unique_ptr<BackupLink> backup;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        oldCommand = std::move(command_);
        live = std::move(live_);
        event = std::move(event_);
        audio = std::move(audio_);
        backup = std::move(backup_);
    }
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
        oldCommand.reset();
    }

    Zu::ScopedLock<std::mutex> guard(lock_);
    firmware_.clear();
    disconnecting_ = false;
}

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
    std::shared_lock<std::shared_mutex> use(commandUse_);
    SocketClient* client = command();
    return CommandLease(std::move(use), client);
}

bool ServerSession::bindBackup(BackupHandler& handler) {
    Zu::ScopedLock<std::mutex> guard(backupLock_);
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
    if (!client) return false;
    auto send = [&](uint8_t code, const std::array<uint8_t, 10>& block) {
        if (!client->sendPtz(channel, code, block)) return false;
        if (written) ++*written;
        return true;
    };
    std::array<uint8_t, 10> block{};
    if (!send(1, block)) return false;
    if (command == 1) return true;
    if (value != 0) block[0] = value;
    switch (command) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            block[0] = speed;
            block[1] = speed;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            block[0] = speed;
            if (!send(command <= 11 ? 16 : 17, block)) return false;
            break;
        case 14:
        case 15:
            block[0] = speed;
            break;
        case 20:
        case 21:
        case 22:
        case 28:
        case 29:
        case 30:
            break;
        default:
            printf("ServerSession::ptzMove Unsupported PTZ command : %d\n", int(command));
            return false;
    }
    return send(command, block);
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
    listener_.onServerInfo(info);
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
    if (result.accepted) {
        // In this order, each only while the session is not being stopped.
        bool (ServerSession::*const connects[])(uint32_t) = {
            &ServerSession::connectLive, &ServerSession::connectEvent, &ServerSession::connectAudio,
            &ServerSession::connectBackup};
        for (auto connect : connects) {
            if (stopRequested()) break;
            (this->*connect)(result.loginId);
        }
    } else if (const char* reason = protocol::text::loginRefusal(result.refusalCode)) {
        report(formatText(protocol::text::kReport, name(), std::string(reason)));
    }
    listener_.onLoginResult(result);
}

// Command connection thread.
void ServerSession::handleConfiguration() {
    SocketClient* command = this->command();
    const protocol::EmergencyContext context =
        protocol::emergencyContextFrom(command->configuration(), cameraCount());
    {
        // The event connection is replaced only on this thread; the lock keeps
        // disconnectAll from moving it away meanwhile.
        Zu::ScopedLock<std::mutex> guard(lock_);
        if (event_) event_->setEmergencyContext(context);
    }
    listener_.onConfiguration();
}

// Command connection thread.
void ServerSession::handleConfigurationSaved(uint8_t result) {
    if (result == 0) report(formatText(protocol::text::kConfigurationNotSaved, name()));
    listener_.onConfigurationSaved(result);
}

// Command or event connection thread.
void ServerSession::handleEventNotice(Link from, const protocol::EventNotice& notice) {
    listener_.onEventNotice(from, notice);
    if (notice.eventClass != 1) return;
    if (notice.code == kConfigurationChanged) {
        // The recorder's configuration changed: ask for the new document.
        if (SocketClient* command = this->command()) command->sendConfigurationRequest();
    } else if (notice.code == kMaxConnection) {
        report(formatText(protocol::text::kMaxConnectionExceeded, name()));
    }
}

void ServerSession::report(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    listener_.onReport(line);
}
