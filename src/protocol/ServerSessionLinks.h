#pragma once

// The five connection objects of a ServerSession: thin subclasses of the
// protocol clients whose hooks go to the session (and through it to its
// listener or bound backup handler). Only ServerSession.cpp includes this.

#include <atomic>
#include <mutex>

#include "foundation/ScopedLock.h"
#include "protocol/AudioSocketClient.h"
#include "protocol/BackupSocketClient.h"
#include "protocol/EventMsgSocketClient.h"
#include "protocol/LiveSocketClient.h"
#include "protocol/ServerSession.h"
#include "protocol/SocketClient.h"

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
    // The end of a connection the session replaced is no news to anyone.
    void onEnded() override {
        if (!replaced) session_.listener_.onSecondaryEnded(Link::Live);
    }
    void onLiveFrame(const CDataHdr& header, uint8_t* payload, size_t size) override {
        session_.listener_.onLiveFrame(Link::Live, header, payload, size);
    }

  public:
    // Set by the session before it replaces this object with a new one.
    std::atomic<bool> replaced{false};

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
    // The end of a connection the session replaced is no news to anyone.
    void onEnded() override {
        if (!replaced) session_.listener_.onSecondaryEnded(Link::Event);
    }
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

  public:
    // Set by the session before it replaces this object with a new one.
    std::atomic<bool> replaced{false};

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
    // The end of a connection the session replaced is no news to anyone.
    void onEnded() override {
        if (!replaced) session_.listener_.onSecondaryEnded(Link::Audio);
    }
    void onAudioData(const AudioHeader& header, const uint8_t* data, size_t size) override {
        session_.listener_.onAudioData(header, data, size);
    }

  public:
    // Set by the session before it replaces this object with a new one.
    std::atomic<bool> replaced{false};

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
        if (!replaced) session_.listener_.onSecondaryEnded(Link::Backup);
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

  public:
    // Set by the session before it replaces this object with a new one.
    std::atomic<bool> replaced{false};

  private:
    ServerSession& session_;
};
