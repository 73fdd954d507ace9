#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CDataHdr.h"
#include "protocol/AudioSocketClient.h"
#include "protocol/BackupMessages.h"
#include "protocol/EmergencyCall.h"
#include "protocol/MessageTypes.h"
#include "protocol/Messages.h"
#include "protocol/ServerModel.h"
#include "protocol/SocketClient.h"

// The connections of one configured recorder, without any window: the command
// connection and, once it has logged in, the live (port + 1), event (+ 3),
// audio (+ 2) and backup (+ 4) connections, opened in that order on the
// command connection's thread with the login id of the login result.
//
// A connection object is used once: connectServer makes a new command
// connection after disconnectAll has stopped and deleted the old ones, and
// connectLive/Event/Audio/Backup replace a secondary connection that is not
// logged in with a new object.
//
// disconnectAll stops the command connection first and waits for its thread,
// so that an accepted login being handled at that moment cannot open new
// secondary connections while the others are being stopped; then it stops and
// waits for the live, event, audio and backup connections, and only then
// deletes them all. It must not be called from a hook (it joins the threads
// that run the hooks).
//
// The backup connection carries the answers to the backup requests of the
// command connection (sendBackupSearch, sendBackupDataRequest, sendBackupEnd)
// to the one BackupHandler bound to the session (the backup dialog, or the
// command-line client's backup): bindBackup / unbindBackup. The binding
// belongs to the session, so a backup connection opened by a later login
// reports to the same handler.
//
// A worker that needs the command connection beyond one call (the firmware
// stream) holds a CommandLease: disconnectAll stops the connection (which
// makes its sends fail at once) and then waits for every lease to end before
// it deletes the connection.
//
// What the connections report reaches the owner through a Listener. Its hooks
// run on the connection threads (named at each); pointers handed to a hook are
// valid only during the call. Texts the user must see ("[NAME] Invalid
// Password", "[NAME] Invalid network protocol version", ...) arrive through
// onReport.
//
// Threads: connectServer and disconnectAll are called by the owner's thread
// (one thread, the window's or the command-line client's); the state queries
// and the request operations may be called from any thread, hooks included.
class ServerSession {
  public:
    // The connections, in the order in which a login opens them after the
    // command connection.
    enum class Link { Command, Live, Event, Audio, Backup };
    static const char* linkName(Link link);  // "command", "live", ...

    // The "connect failed" report ("Failed to connect [NAME]"), with the name.
    static constexpr const char* kConnectFailed = "Failed to connect [%s]";

    struct Settings {
        std::string name;  // the entry's name; empty: the recorder's own name, else the host
        std::string host;
        int port = protocol::kDefaultPort;
        std::string userName;
        std::string password;  // never printed
    };

    class Listener {
      public:
        virtual ~Listener() = default;

        // Command connection thread.
        // Connecting failed, or the login could not be built or sent.
        virtual void onConnectFailed() {}
        // The command connection ended after it had connected; called once.
        virtual void onDisconnected() {}
        virtual void onServerInfo(const protocol::ServerInfo&) {}
        // After the secondary connections were opened (accepted) or the refusal
        // was reported (refused).
        virtual void onLoginResult(const protocol::LoginResult&) {}
        // The outcome of each secondary connect, in the order they are opened.
        virtual void onSecondaryConnect(Link, bool /*connected*/) {}
        // A configuration document loaded: command()->configuration() has it.
        virtual void onConfiguration() {}
        virtual void onConfigurationSaved(uint8_t /*result*/) {}
        virtual void onKeepAliveEcho() {}
        virtual void onMonthData(const protocol::MonthData&) {}
        virtual void onRecordMap(const protocol::RecordMap&) {}
        virtual void onSearchStartResult(const protocol::SearchStartResult&) {}
        virtual void onSearchData(uint8_t /*status*/, uint8_t /*channel*/, const uint8_t* /*block*/,
                                  size_t /*size*/) {}
        virtual void onPtzResult(const std::array<uint8_t, 3>&) {}
        virtual void onAlarmOutSetResult(const std::array<uint8_t, 3>&) {}
        virtual void onUpgradeResult(uint8_t /*result*/) {}
        virtual void onBackupClosed() {}

        // Command or event connection thread (`from` says which).
        virtual void onEventNotice(Link /*from*/, const protocol::EventNotice&) {}
        virtual void onAlarmOutState(Link /*from*/, const protocol::AlarmOutState&) {}
        virtual void onAlarmInState(Link /*from*/, const protocol::AlarmInState&) {}
        // Event connection thread.
        virtual void onEmergencyCall(const protocol::EventNotice&, const protocol::EmergencyCall&) {
        }

        // Live connection thread (or the command connection's, `from`): one
        // frame with its payload (video, audio appended when the frame type
        // has bit 0x10). The header carries the codec. The payload is the
        // connection's buffer, valid during the call, and may be written to
        // (the frame path puts the coding-5 parameter sets into it).
        virtual void onLiveFrame(Link /*from*/, const CDataHdr& /*header*/, uint8_t* /*payload*/,
                                 size_t /*size*/) {}
        // Audio connection thread.
        virtual void onAudioData(const AudioSocketClient::AudioHeader&, const uint8_t* /*data*/,
                                 size_t /*size*/) {}

        // A secondary connection's thread: its login result, and its end.
        virtual void onSecondaryLogin(Link, const protocol::LoginResult&) {}
        virtual void onSecondaryEnded(Link) {}

        // Any connection thread: a text for the user, in the system's words.
        virtual void onReport(const std::string& /*text*/) {}
    };

    // What the backup connection reports, for the handler bound with
    // bindBackup. Hooks run on the backup connection's thread unless noted,
    // one at a time, and must not call bindBackup or unbindBackup; pointers
    // are valid only during the call.
    class BackupHandler {
      public:
        virtual ~BackupHandler() = default;
        // "Server Backup Mode", "Server Search Mode", "No Data!", "Done.",
        // "Failed to receive", "Failed to receive data", "Failed to receive
        // idx", "Failed to login".
        virtual void onBackupReport(const std::string& /*text*/) {}
        // Entry `number` (1 to count) of a list answer.
        virtual void onBackupEntry(const protocol::BackupEntry&, uint32_t /*count*/,
                                   uint32_t /*number*/) {}
        // A file answer with a normal status; its data part, then its index
        // part follow in chunks of at most 4096 bytes, then onBackupFileDone.
        virtual void onBackupFileBegin(const protocol::BackupFileHeader&) {}
        virtual void onBackupData(const uint8_t* /*bytes*/, size_t /*length*/, uint32_t /*id1*/,
                                  uint32_t /*id2*/) {}
        virtual void onBackupIndex(const uint8_t* /*bytes*/, size_t /*length*/, uint32_t /*id1*/,
                                   uint32_t /*id2*/) {}
        virtual void onBackupFileDone(const protocol::BackupFileHeader&) {}
        // The backup connection ended (or was replaced); `cause` says why in
        // words ("the recorder closed the connection"; empty when its owner
        // stopped it).
        virtual void onBackupEnded(const std::string& /*cause*/) {}
        // Command connection thread: the recorder answered the end of backup
        // (type 144).
        virtual void onBackupClosed() {}
    };

    // Holds the command connection alive while it lives (see above); empty
    // when there was none. Any thread; a lease must not be held while waiting
    // for the owner's thread.
    class CommandLease {
      public:
        SocketClient* get() const { return client_; }
        SocketClient* operator->() const { return client_; }
        explicit operator bool() const { return client_ != nullptr; }

      private:
        friend class ServerSession;
        CommandLease(std::shared_lock<std::shared_mutex> lock, SocketClient* client)
            : lock_(std::move(lock)), client_(client) {}
        std::shared_lock<std::shared_mutex> lock_;
        SocketClient* client_;
    };

    explicit ServerSession(Listener& listener);
    // disconnectAll.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // Owner's thread. When a command connection exists and is logged in,
    // nothing (true). Otherwise disconnectAll, then a new command connection
    // started with the settings. False when its thread could not start.
    bool connectServer(const Settings& settings);

    // Command connection thread (from the accepted login, in the order live,
    // event, audio, backup). True when that connection is logged in already;
    // otherwise the old object (not logged in) is replaced by a new one that
    // connects to host at port + 1, + 3, + 2 or + 4 and logs in with
    // `loginId`: the connect result. False without connecting while
    // disconnectAll runs. The backup connection waits 2 seconds for each part
    // of an answer and hands the answers to the bound BackupHandler.
    bool connectLive(uint32_t loginId);
    bool connectEvent(uint32_t loginId);
    bool connectAudio(uint32_t loginId);
    bool connectBackup(uint32_t loginId);

    // Owner's thread. Reopens one secondary connection alone (Live, Event,
    // Audio or Backup), with the login id of the command connection's
    // accepted login, on a worker thread of the session: the old object of
    // that kind (ended, or still running and silent) is replaced by a new one
    // that connects and logs in. The outcome arrives as for a login's
    // connections: onSecondaryConnect, then onSecondaryLogin, or
    // onSecondaryEnded; the replaced object's end is not reported. Several
    // reopens queue up. False (nothing done) without a logged-in command
    // connection, or while disconnectAll runs.
    bool reopenSecondary(Link link);

    // Owner's thread, never from a hook. Stops and waits the command
    // connection and any reopen under way, then the live, event, audio and
    // backup connections, deletes them all and clears the firmware version.
    void disconnectAll();

    // State; any thread.
    // The entry's name, or the recorder's own name when the settings had none
    // (the host before the recorder has described itself).
    std::string name() const;
    Settings settings() const;
    bool isLoggedIn() const;
    bool isInitialising() const;
    // The secondary connection exists and is logged in.
    bool isLoggedIn(Link link) const;
    // Why a secondary connection is not logged in: the recorder refused its
    // login, and the cause in words ("nothing answers on port 5004 of HOST
    // (Connection refused)", "the recorder closed the connection", ...);
    // empty while it connects, before it was opened and for Link::Command.
    struct LinkProblem {
        bool refused = false;
        std::string cause;
    };
    LinkProblem linkProblem(Link link) const;
    // The recorder's description (zeros before it arrived).
    protocol::ServerInfo serverInfo() const;
    bool hasServerInfo() const;
    // The entry's counts: those of the last description whose model code is
    // known. A later description with an unsupported code keeps them (it is
    // reported), as does a reconnect; `known` is false before any.
    protocol::ModelCounts counts() const;
    // The recorder's cameras: its model's count, or the command connection's
    // channel count for a model code the table does not know (0 without a
    // command connection).
    int cameraCount() const;
    std::string firmware() const;  // empty once disconnected

    // The command connection, for its requests and its configuration; null
    // when there is none. Valid until the owner's next connectServer or
    // disconnectAll; hooks of this session may use it during their call.
    SocketClient* command() const;

    // The command connection held alive for as long as the lease lives. Any
    // thread but the owner's own while it calls connectServer/disconnectAll.
    CommandLease leaseCommand() const;

    // Binds the handler of the backup connection's answers; false (nothing
    // changed) when another handler is bound. Any thread but a backup hook.
    bool bindBackup(BackupHandler& handler);
    // Unbinds it, if it is the bound one, after any of its hooks that is
    // running has returned: no hook of it runs afterwards. Any thread but a
    // backup hook.
    void unbindBackup(BackupHandler& handler);

    // The PTZ request sequence of one command (codes 1 to 30) on channel
    // `channel` (0-based): a stop first; then, for a direction (2-9) both data
    // bytes 0 and 1 = speed; zoom (10, 11) and focus (12, 13) first send 16
    // or 17 with data byte 0 = speed, then the command with the same block;
    // iris (14, 15) data byte 0 = speed; presets (20-22) and tours (28-30)
    // data byte 0 = value. A stop (1) is the first stop alone. False (after
    // that stop) for any other code, or when a request could not be written.
    // `written`, when given, grows by the requests written (the recorder
    // answers each with a PTZ reply). Any thread.
    bool ptzMove(uint8_t channel, uint8_t command, uint8_t value, uint8_t speed,
                 int* written = nullptr);

    // Test use only, before connectServer: shorter wait limits for the
    // command connection and the secondary connections.
    void setTimeLimitsForTest(const SocketClient::TimeLimits& limits, int secondaryReceiveMs);

  private:
    class CommandLink;
    class LiveLink;
    class EventLink;
    class AudioLink;
    class BackupLink;

    // What the links call on their threads.
    void handleServerInfo(const protocol::ServerInfo& info);
    void handleLoginResult(const protocol::LoginResult& result);
    void handleConfiguration();
    void handleConfigurationSaved(uint8_t result);
    void handleEventNotice(Link from, const protocol::EventNotice& notice);
    void handleBackupClosed();
    // Calls `hook` on the bound backup handler, if any, under backupLock_.
    template <class Hook>
    void toBackupHandler(Hook hook);
    void report(const std::string& text);

    // Connects one secondary link (the command connection's thread at the
    // login, the reopen worker later). `replace`: a logged-in object is
    // replaced too.
    template <class L>
    bool connectSecondary(std::unique_ptr<L>& slot, Link link, int portOffset, uint32_t loginId,
                          bool replace = false);
    bool connectLink(Link link, uint32_t loginId, bool replace);
    bool stopRequested() const;
    // The reopen worker's body: the queued links, one after the other.
    void reopenQueued();
    // Owner's thread: joins a reopen worker that has finished or been stopped.
    void joinReopen();

    Listener& listener_;

    // Guards the connection pointers and the fields below. Never held while
    // a connection is started, connected, stopped or waited for, nor while a
    // hook runs.
    mutable std::mutex lock_;
    Settings settings_;                       // guarded by lock_
    std::unique_ptr<CommandLink> command_;    // guarded by lock_
    std::unique_ptr<LiveLink> live_;          // guarded by lock_
    std::unique_ptr<EventLink> event_;        // guarded by lock_
    std::unique_ptr<AudioLink> audio_;        // guarded by lock_
    std::unique_ptr<BackupLink> backup_;      // guarded by lock_
    bool disconnecting_ = false;              // guarded by lock_: disconnectAll is running
    bool hasServerInfo_ = false;              // guarded by lock_
    protocol::ServerInfo serverInfo_;         // guarded by lock_
    protocol::ModelCounts counts_;            // guarded by lock_
    std::string firmware_;                    // guarded by lock_
    bool testLimits_ = false;                 // guarded by lock_: setTimeLimitsForTest was called
    SocketClient::TimeLimits commandLimits_;  // guarded by lock_
    int secondaryReceiveMs_ = 10000;          // guarded by lock_

    std::vector<Link> reopenQueue_;           // guarded by lock_
    bool reopenRunning_ = false;              // guarded by lock_: the worker takes from the queue
    std::thread reopenWorker_;                // started and joined on the owner's thread
    // Held across each secondary connect (the login's, a reopen's), so that
    // two never replace the same kind at once. Taken before lock_; never
    // taken by disconnectAll, which wakes a connect under way instead.
    std::mutex openLock_;

    // Held shared by each CommandLease, exclusively by disconnectAll before it
    // deletes the command connection. Never taken while lock_ is held.
    mutable std::shared_mutex commandUse_;
    // Held while a backup hook runs and while the handler changes. Never held
    // together with lock_.
    std::mutex backupLock_;
    BackupHandler* backupHandler_ = nullptr;  // guarded by backupLock_
};
