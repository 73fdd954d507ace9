#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "dvrsim/Connection.h"
#include "dvrsim/SearchService.h"

namespace dvrsim {

class SessionGroup;

// The command connection: the login (server description, login result),
// the configuration document, keep-alive both ways, live start and stop,
// alarm states, event reports, searches of the archive (SearchService), and
// the simplest valid replies to PTZ, image, upgrade and backup requests.
class CommandSession : public Connection {
  public:
    CommandSession(Recorder& recorder, int fd);
    ~CommandSession() override;

  protected:
    void serve() override;  // the connection's thread

  private:
    using Clock = std::chrono::steady_clock;

    bool login();
    bool refuse(const std::string& user, uint8_t code);
    // Keep-alive probe and event notices; false when the connection is to end.
    bool serviceTimers(Clock::time_point now);
    // One request; false when the connection is to end.
    bool handle(const std::vector<uint8_t>& m);
    bool handleLive(const std::vector<uint8_t>& m, bool start);
    bool handleSearch(const std::vector<uint8_t>& m);
    bool handleUpgrade(const std::vector<uint8_t>& m);
    bool handleBackup(const std::vector<uint8_t>& m);
    bool handleConfigUpload(const std::vector<uint8_t>& m);
    bool sendAll(const std::vector<msg::Bytes>& messages);

    std::shared_ptr<SessionGroup> group_;
    std::unique_ptr<SearchService> search_;  // made at the accepted login
    Clock::time_point lastReceived_;
    bool probeOutstanding_ = false;
    Clock::time_point probeSent_;
};

}  // namespace dvrsim
