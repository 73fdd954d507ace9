#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dvrsim/EventScript.h"
#include "dvrsim/Journal.h"
#include "dvrsim/Messages.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

class Connection;

// What one accepted command login shares with the live, audio, event and
// backup connections that log in with its login id: the channels asked for
// live, the alarm states this session sees, the scripted events (replayed
// from this session's login), and the secondary connections themselves.
class SessionGroup {
  public:
    using Clock = std::chrono::steady_clock;

    SessionGroup(uint32_t loginId, const std::string& user, const Scenario& scenario,
                 int cameraCount);

    uint32_t loginId() const { return loginId_; }
    const std::string& user() const { return user_; }
    Clock::time_point started() const { return start_; }

    // Live channels, 1-based; 0 means every camera of the model. Any thread.
    void setLive(int channel, bool on);
    uint32_t liveMask() const { return liveMask_.load(); }

    uint8_t alarmIn(int index) const;
    uint8_t alarmOut(int index) const;
    void setAlarmOut(int index, uint8_t state);
    // Event bits in force on the frames of a channel (0-based) now: scripted
    // camera events within their duration, an active alarm input of the same
    // number.
    uint16_t eventBits(int channel, Clock::time_point now) const;

    // Applies the scripted events due by now: alarm states change, and the
    // messages for the event connection (notices, 120, 124) and, once event
    // reports were asked for (type 81), the notices for the command
    // connection are queued. Any thread.
    void advance(Clock::time_point now);
    void startReports();
    // Queues the log notice "configuration changed" (class 1, code 200) for
    // the event connection and, once reports were asked for, the command
    // connection. Any thread.
    void notifyConfigurationChanged();
    std::vector<msg::Bytes> takeEventMessages();
    std::vector<msg::Bytes> takeCommandNotices();

    void attach(ConnKind kind, const std::shared_ptr<Connection>& connection);
    std::shared_ptr<Connection> secondary(ConnKind kind) const;
    // The command connection ended: the secondaries end too.
    void end();
    bool ended() const { return ended_.load(); }

  private:
    void queue(std::deque<msg::Bytes>& box, msg::Bytes m);

    const uint32_t loginId_;
    const std::string user_;
    const Scenario& scenario_;
    const int cameraCount_;
    const Clock::time_point start_;
    std::atomic<uint32_t> liveMask_{0};
    std::atomic<bool> ended_{false};

    mutable std::mutex lock_;
    EventScript script_;                                     // guarded by lock_
    bool reports_ = false;                                   // guarded by lock_
    std::array<uint8_t, kChannels> alarmIn_{};               // guarded by lock_
    std::array<uint8_t, kChannels> alarmOut_{};              // guarded by lock_
    std::array<uint16_t, kChannels> eventBits_{};            // guarded by lock_
    std::array<Clock::time_point, kChannels> eventUntil_{};  // guarded by lock_
    std::deque<msg::Bytes> eventBox_;                        // guarded by lock_
    std::deque<msg::Bytes> commandBox_;                      // guarded by lock_
    std::array<std::weak_ptr<Connection>, 6> secondaries_;   // guarded by lock_
};

}  // namespace dvrsim
