#pragma once

#include <cstdint>

#include "protocol/ServerSession.h"

namespace maintenance {

// What a backup needs of a server entry: the binding of the backup
// connection's answers and the three requests of the command connection.
// Every operation may be called from the owner's thread and from the backup
// hooks (the next file's request goes out from there); bind and unbind never
// from a hook.
class BackupPort {
  public:
    virtual ~BackupPort() = default;
    // See ServerSession::bindBackup and unbindBackup.
    virtual bool bind(ServerSession::BackupHandler& handler) = 0;
    virtual void unbind(ServerSession::BackupHandler& handler) = 0;
    // The backup connection is logged in.
    virtual bool isBackupConnected() const = 0;
    // Why it is not (see ServerSession::linkProblem); empty when not known.
    virtual ServerSession::LinkProblem backupProblem() const { return {}; }
    // 139, 141, 143; true when the whole request was written.
    virtual bool sendSearch(uint8_t daylight, uint32_t start, uint32_t end) = 0;
    virtual bool sendFileRequest(uint32_t id1, uint32_t id2) = 0;
    virtual bool sendEnd() = 0;
};

// The port of a ServerSession.
class SessionBackupPort : public BackupPort {
  public:
    explicit SessionBackupPort(ServerSession& session) : session_(session) {}

    bool bind(ServerSession::BackupHandler& handler) override {
        return session_.bindBackup(handler);
    }
    void unbind(ServerSession::BackupHandler& handler) override { session_.unbindBackup(handler); }
    bool isBackupConnected() const override {
        return session_.isLoggedIn(ServerSession::Link::Backup);
    }
    ServerSession::LinkProblem backupProblem() const override {
        return session_.linkProblem(ServerSession::Link::Backup);
    }
    bool sendSearch(uint8_t daylight, uint32_t start, uint32_t end) override {
        auto command = session_.leaseCommand();
        return command && command->sendBackupSearch(daylight, start, end);
    }
    bool sendFileRequest(uint32_t id1, uint32_t id2) override {
        auto command = session_.leaseCommand();
        return command && command->sendBackupDataRequest(id1, id2);
    }
    bool sendEnd() override {
        auto command = session_.leaseCommand();
        return command && command->sendBackupEnd();
    }

  private:
    ServerSession& session_;
};

}  // namespace maintenance
