#pragma once

#include <array>
#include <chrono>
#include <memory>

#include "dvrsim/Connection.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

class SessionGroup;

// The audio connection: after its login, when the scenario asks for it, one
// type-28 block per audio tail of each live channel with sound (field 2 the
// channel, then the time, the sample rate and the coded sound).
class AudioSession : public Connection {
  public:
    AudioSession(Recorder& recorder, int fd);
    ~AudioSession() override;

  protected:
    void serve() override;  // the connection's thread

  private:
    using Clock = std::chrono::steady_clock;
    bool sendDue(Clock::time_point now);

    std::shared_ptr<SessionGroup> group_;
    std::array<Clock::time_point, kChannels> due_{};
    std::array<size_t, kChannels> tail_{};
    uint32_t streaming_ = 0;  // channels whose blocks are flowing
};

}  // namespace dvrsim
