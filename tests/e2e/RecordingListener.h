#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/ServerSession.h"

// A session listener that writes down what its hooks saw, and lets a test
// wait for it.
namespace e2e {

struct SeenFrame {
    ServerSession::Link from;
    CDataHdr header;
    std::vector<uint8_t> payload;
};

class RecordingListener : public ServerSession::Listener {
  public:
    // Everything, as "hook detail" lines in the order the hooks ran.
    std::vector<std::string> events() const;
    bool saw(const std::string& event) const;
    std::vector<std::string> reports() const;
    std::vector<SeenFrame> frames() const;
    std::vector<protocol::EventNotice> notices() const;

    // Waits up to `ms` for `condition` (checked under no lock of ours).
    bool waitFor(const std::function<bool()>& condition, int ms = 10000) const;
    bool waitForEvent(const std::string& event, int ms = 10000) const {
        return waitFor([&] { return saw(event); }, ms);
    }

    // Runs on the command connection's thread in onSecondaryConnect, after
    // the event is written down (tests use it to act in the middle of a login).
    std::function<void(ServerSession::Link, bool)> afterSecondaryConnect;

  protected:
    void onConnectFailed() override { add("connectFailed"); }
    void onDisconnected() override { add("disconnected"); }
    void onServerInfo(const protocol::ServerInfo& info) override { add("serverInfo " + info.name); }
    void onLoginResult(const protocol::LoginResult& r) override {
        add(r.accepted ? "login accepted " + std::to_string(r.loginId)
                       : "login refused " + std::to_string(r.refusalCode));
    }
    void onSecondaryConnect(ServerSession::Link link, bool connected) override;
    void onConfiguration() override { add("configuration"); }
    void onConfigurationSaved(uint8_t result) override {
        add("configurationSaved " + std::to_string(result));
    }
    void onKeepAliveEcho() override { add("keepAliveEcho"); }
    void onEventNotice(ServerSession::Link from, const protocol::EventNotice& notice) override;
    void onLiveFrame(ServerSession::Link from, const CDataHdr& header, uint8_t* payload,
                     size_t size) override;
    void onSecondaryLogin(ServerSession::Link link, const protocol::LoginResult& r) override {
        add(std::string("secondaryLogin ") + ServerSession::linkName(link) + " " +
            (r.accepted ? "accepted" : "refused"));
    }
    void onSecondaryEnded(ServerSession::Link link) override {
        add(std::string("secondaryEnded ") + ServerSession::linkName(link));
    }
    void onReport(const std::string& text) override;

  private:
    void add(const std::string& event);

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;             // guarded by lock_
    std::vector<std::string> reports_;            // guarded by lock_
    std::vector<SeenFrame> frames_;               // guarded by lock_
    std::vector<protocol::EventNotice> notices_;  // guarded by lock_
};

}  // namespace e2e
