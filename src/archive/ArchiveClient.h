#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "protocol/SocketClient.h"

namespace archive {

// What the search replies of an ArchiveClient go to. Called on the client's
// connection thread, one at a time; `block` is valid during the call only.
class SearchReplies {
  public:
    virtual ~SearchReplies() = default;
    virtual void searchStarted(const protocol::SearchStartResult& result) = 0;
    virtual void searchData(uint8_t status, uint8_t channel, const uint8_t* block,
                            size_t size) = 0;
};

// A command connection of its own for reading a recorder's archive: a login
// beside the entry's session, so that clip exports, thumbnails and instant
// replays search the archive without disturbing the search view that plays
// on the session's command connection, nor its live pictures. A recorder
// serves one search per command connection (a new search start ends the one
// before); a second connection has a search of its own, as many as the
// recorder admits ("Too many search connection" beyond).
//
// It opens no live, event, audio or backup connection. Its search replies go
// to the SearchReplies set before open. Threads: open and close from one
// owner thread (never the user-interface thread: open waits for the login);
// the requests of SocketClient from any thread.
class ArchiveClient : public SocketClient {
  public:
    struct Target {
        std::string name;  // for the reports ("[NAME] ..."); the host when empty
        std::string host;
        int port = 5000;
        std::string userName;
        std::string password;  // never printed
    };

    ArchiveClient();
    ~ArchiveClient() override;

    // Any thread but the connection's: a reader binds itself and lets go
    // again while the connection runs. Once it returns, no reply goes to
    // the replies it replaced (one being handed over is waited for).
    void setReplies(SearchReplies* replies);

    // Connects and logs in, and waits (at most `timeoutMs`) until the
    // recorder's description and configuration have arrived. False with the
    // user's text in *reason: "Failed to connect [NAME]", "[NAME] Invalid
    // Password", ..., "No answer from 'NAME'".
    bool open(const Target& target, int timeoutMs, std::string* reason);
    // Stops the connection and waits for its thread.
    void close();
    // Any thread: an open waiting (or about to start) gives up at once and
    // the connection stops; close still has to follow.
    void abort();

    // The recorder's model code (from its description); 0 before.
    uint32_t modelCode() const { return model_.load(); }
    // The connection has ended (or never came up).
    bool ended() const;
    // The target's name, else the recorder's own (from its description),
    // else the host. Any thread.
    std::string name() const;

  protected:
    void onConnectFailed() override;
    void onDisconnected() override;
    void onServerInfo(const protocol::ServerInfo& info) override;
    void onLoginResult(const protocol::LoginResult& result) override;
    void onConfiguration() override;
    void onSearchStartResult(const protocol::SearchStartResult& result) override;
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override;

  private:
    // Held while replies are handed over and while the binding changes.
    std::mutex repliesLock_;
    SearchReplies* replies_ = nullptr;  // guarded by repliesLock_
    std::string targetName_;            // set by open before the thread starts
    std::string host_;                  // set by open before the thread starts
    std::atomic<uint32_t> model_{0};

    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool ready_ = false;   // guarded by lock_: logged in, configuration received
    bool ended_ = false;   // guarded by lock_
    bool aborted_ = false;  // guarded by lock_
    std::string failure_;  // guarded by lock_: why it did not come up
    std::string recorderName_;  // guarded by lock_: from the description
};

}  // namespace archive
