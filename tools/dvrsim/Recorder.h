#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dvrsim/Accounts.h"
#include "dvrsim/BackupArchive.h"
#include "dvrsim/Journal.h"
#include "dvrsim/MediaLibrary.h"
#include "dvrsim/Messages.h"
#include "dvrsim/Options.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

class Acceptor;
class Connection;
class Discovery;
class SessionGroup;

// The simulated recorder: its settings, accounts and configuration document,
// its media, its live sessions and connections, and the sockets it listens on.
class Recorder {
  public:
    Recorder(const Options& options, const Scenario& scenario);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Opens the journal and every socket and starts serving. False with a
    // reason.
    bool start(std::string* error);
    // Ends every connection and thread. Idempotent.
    void stop();
    int basePort() const;
    int discoveryPort() const;  // 0 when discovery is off

    const Options& options() const { return options_; }
    const Scenario& scenario() const { return scenario_; }
    Journal& journal() { return journal_; }
    MediaLibrary& media() { return media_; }
    // The recording files the backup connection offers.
    const BackupArchive& archive() const { return archive_; }
    int model() const { return options_.model; }
    int cameras() const;

    // The server description (type 2 and the discovery answer).
    msg::ServerDescription description() const;

    LoginCheck checkLogin(const std::string& user, const std::string& password, Account* matched);
    std::string document();
    // Keeps an uploaded document when it is whole and its users can be read;
    // its users become the accounts. False (and nothing changed) otherwise.
    bool storeDocument(const std::string& document, std::string* why);

    // A new session with the next login id.
    std::shared_ptr<SessionGroup> openSession(const Account& account);
    // The live command session with that login id, or null.
    std::shared_ptr<SessionGroup> findSession(uint32_t loginId);

    // Called by the acceptor thread for each accepted connection. While the
    // recorder is away (reboot) the connection is closed at once.
    void adopt(ConnKind kind, int fd);
    // Joins connections that have ended; starts a due reboot or scheduled
    // restart ([FAULTS] restartEvery). Acceptor thread.
    void reap();
    // A simulated restart after an upgrade: shortly after this call (so that
    // the last answers are read) every connection ends, and connections made
    // in the next `seconds` are closed at once. Any thread.
    void reboot(double seconds);

  private:
    Options options_;
    Scenario scenario_;
    Journal journal_;
    MediaLibrary media_;

    std::mutex lock_;
    std::string document_;                                      // guarded by lock_
    std::vector<Account> accounts_;                             // guarded by lock_
    uint32_t nextLoginId_;                                      // guarded by lock_
    std::map<uint32_t, std::weak_ptr<SessionGroup>> sessions_;  // guarded by lock_
    std::vector<std::shared_ptr<Connection>> connections_;      // guarded by lock_
    bool stopping_ = false;                                     // guarded by lock_
    std::chrono::steady_clock::time_point goingAway_{};         // guarded by lock_
    std::chrono::steady_clock::time_point awayUntil_{};         // guarded by lock_
    bool rebootDue_ = false;                                    // guarded by lock_
    std::chrono::steady_clock::time_point nextRestart_{};       // guarded by lock_
    BackupArchive archive_;

    std::unique_ptr<Acceptor> acceptor_;
    std::unique_ptr<Discovery> discovery_;
};

}  // namespace dvrsim
