#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Deadline.h"
#include "protocol/ServerSession.h"

// veyractl's side of one recorder session: it binds the session's hooks,
// keeps what the commands wait for (login, configuration, alarm states,
// replies) and turns a connection that did not do its job into the one line
// the user sees.
class RecorderConnection : public ServerSession::Listener {
  public:
    enum class Wait { Done, Expired, Interrupted, Ended };

    // Called on the live connection's thread (or the command connection's
    // for frames sent there).
    using FrameHandler = std::function<void(const CDataHdr&, uint8_t*, size_t)>;
    // Called on the command or the event connection's thread.
    using NoticeHandler = std::function<void(ServerSession::Link, const protocol::EventNotice&)>;

    // An alarm state: -1 not reported yet, 0 off, 1 on.
    struct AlarmStates {
        std::array<int, 16> inputs;
        std::array<int, 16> outputs;
    };

    RecorderConnection();
    ~RecorderConnection() override;

    // Before open.
    void setFrameHandler(FrameHandler handler) { frameHandler_ = std::move(handler); }
    void setNoticeHandler(NoticeHandler handler) { noticeHandler_ = std::move(handler); }

    // Connects, logs in and waits for the configuration document, within the
    // deadline (30 s when it has none). False with the reason in *reason.
    bool open(const ServerSession::Settings& settings, const Deadline& deadline,
              std::string* reason);
    // Stops every connection (the command connection first).
    void close() { session_.disconnectAll(); }

    ServerSession& session() { return session_; }
    // The command connection; valid between a successful open and close.
    SocketClient& command() { return *session_.command(); }
    std::string name() const { return session_.name(); }
    // "[NAME] TEXT", as the client reports what a recorder did.
    static std::string reportLine(const std::string& name, const std::string& text);
    // "Failed to connect [NAME]".
    static std::string connectFailedLine(const std::string& name);
    std::string reportLine(const std::string& text) const { return reportLine(name(), text); }

    // Waits until `done` (called without the connection's lock) is true, the
    // deadline passes, Ctrl-C arrives (unless `untilInterrupted` is false) or
    // the command connection ends.
    Wait waitUntil(const std::function<bool()>& done, const Deadline& deadline,
                   bool untilInterrupted = true);
    // The line for a wait that did not end with Done.
    std::string reasonFor(Wait wait, const Deadline& deadline) const;
    // Wakes waitUntil to look at its condition again. Any thread.
    void notify();

    AlarmStates alarmStates() const;
    std::optional<uint8_t> configurationSaved() const;
    std::optional<std::array<uint8_t, 3>> alarmSetResult() const;
    // Marks output `index` (0-based) as not reported and drops the last set
    // reply, before a set request.
    void forgetOutput(int index);
    // The live connection could not connect or has ended.
    bool liveLost() const;
    // The backup connection could not connect, was refused or has ended.
    bool backupLost() const;
    // The recorder has answered the end of backup (144).
    bool backupClosed() const;
    // PTZ replies received so far.
    int ptzReplies() const;

  protected:
    // Hooks; each on the connection thread the session names.
    void onConnectFailed() override;
    void onDisconnected() override;
    void onLoginResult(const protocol::LoginResult& result) override;
    void onSecondaryConnect(ServerSession::Link link, bool connected) override;
    void onSecondaryLogin(ServerSession::Link link, const protocol::LoginResult& result) override;
    void onBackupClosed() override;
    void onSecondaryEnded(ServerSession::Link link) override;
    void onConfiguration() override;
    void onConfigurationSaved(uint8_t result) override;
    void onAlarmOutSetResult(const std::array<uint8_t, 3>& result) override;
    void onPtzResult(const std::array<uint8_t, 3>& result) override;
    void onEventNotice(ServerSession::Link from, const protocol::EventNotice& notice) override;
    void onAlarmOutState(ServerSession::Link from, const protocol::AlarmOutState& state) override;
    void onAlarmInState(ServerSession::Link from, const protocol::AlarmInState& state) override;
    void onLiveFrame(ServerSession::Link from, const CDataHdr& header, uint8_t* payload,
                     size_t size) override;
    void onReport(const std::string& text) override;

  private:
    // A secondary connection failed to connect, was refused or ended.
    void noteLost(ServerSession::Link link);

    // Set before open, read by the connection threads afterwards.
    FrameHandler frameHandler_;
    NoticeHandler noticeHandler_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool ended_ = false;            // guarded by lock_: the command connection ended
    bool connectFailed_ = false;    // guarded by lock_
    bool loggedIn_ = false;         // guarded by lock_
    bool configured_ = false;       // guarded by lock_
    bool liveLost_ = false;         // guarded by lock_
    bool backupLost_ = false;       // guarded by lock_
    bool backupClosed_ = false;     // guarded by lock_
    int ptzReplies_ = 0;            // guarded by lock_
    std::string lastReport_;        // guarded by lock_
    AlarmStates alarms_;            // guarded by lock_
    std::optional<uint8_t> saved_;  // guarded by lock_
    std::optional<std::array<uint8_t, 3>> alarmSetResult_;  // guarded by lock_

    // Last, so that it is destroyed first: its connections' hooks use the
    // fields above until they have been stopped.
    ServerSession session_;
};
