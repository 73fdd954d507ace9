#pragma once

#include <array>
#include <memory>
#include <string>

#include "protocol/ServerSession.h"
#include "model/ServerRegistry.h"

namespace model {

// Where a recorder's camera is shown: the live view slot and pane index, both
// -1 when it is shown nowhere. Written on the user-interface thread under the
// decode lock (putting a camera into a pane, emptying, moving) and read under
// it by the connection threads that route frames.
struct CameraItem {
    int viewIndex = -1;
    int paneIndex = -1;
};

// An alarm input or output as the server tree shows it.
struct AlarmItem {
    bool active = false;  // the last state the recorder reported
};

// One configured recorder: what serverList.ini keeps of it, whether it is to
// stay connected, its connections (a ServerSession) and its camera and alarm
// items. Entries are named by `id`, given once and never reused, so that a
// report queued for an entry that has gone since is recognised and dropped.
//
// Threads: the entry belongs to the user-interface thread, which creates,
// changes and deletes it; deleting it (or connecting anew) first stops every
// connection (ServerSession::disconnectAll). The connection threads use the
// session and read the camera items under the decode lock.
class ServerEntry {
  public:
    static constexpr int kItems = 64;

    // The entry owns the listener that receives its session's hooks; the
    // session is stopped before the listener goes.
    ServerEntry(int id, ServerRecord record, std::unique_ptr<ServerSession::Listener> listener);
    ~ServerEntry();
    ServerEntry(const ServerEntry&) = delete;
    ServerEntry& operator=(const ServerEntry&) = delete;

    int id() const { return id_; }
    const ServerRecord& record() const { return record_; }
    const std::string& name() const { return record_.name; }
    // A changed record takes effect at the next connect.
    void setRecord(const ServerRecord& record) { record_ = record; }
    // Only the Auto Connect flag (the shutdown clears it, "No" at its
    // question puts it back).
    void setAutoConnect(bool on) { record_.autoConnect = on; }

    // Reconnect when the command connection fails or ends: set when the
    // configuration arrives for an entry with autoConnect, cleared by
    // Disconnect and at shutdown.
    bool keepConnected = false;

    ServerSession::Listener* listener() const { return listener_.get(); }
    ServerSession& session() { return *session_; }
    const ServerSession& session() const { return *session_; }
    // The settings the session connects with (name, host, port, user, password).
    ServerSession::Settings settings() const;

    // The command connection exists and is logged in / still connecting or
    // logging in.
    bool isLoggedIn() const { return session_->isLoggedIn(); }
    bool isConnecting() const { return session_->isInitialising(); }
    bool hasCommandConnection() const { return session_->command() != nullptr; }
    // Whether the login user may not see the channel (0-based), by the
    // recorder's users section; false without a command connection.
    bool isChannelHidden(int channel) const;

    std::array<CameraItem, kItems> cameras;       // see CameraItem for the guard
    std::array<AlarmItem, kItems> alarmInputs;    // user-interface thread
    std::array<AlarmItem, kItems> alarmOutputs;   // user-interface thread

  private:
    const int id_;
    ServerRecord record_;
    std::unique_ptr<ServerSession::Listener> listener_;
    std::unique_ptr<ServerSession> session_;  // after listener_: destroyed first
};

}  // namespace model
