#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "dvrsim/ChannelMedia.h"
#include "dvrsim/Connection.h"

namespace dvrsim {

class SessionGroup;

// The live connection: after its login, frames (type 26) of every channel the
// command connection asked for, at each channel's frame rate, starting with a
// key frame; audio tails ride on the frames of channels with sound.
class LiveSession : public Connection {
  public:
    LiveSession(Recorder& recorder, int fd);
    ~LiveSession() override;

  protected:
    void serve() override;  // the connection's thread

  private:
    using Clock = std::chrono::steady_clock;

    struct Stream {
        int channel = 0;
        std::shared_ptr<const ChannelMedia> media;
        size_t next = 0;  // frame index in the loop
        Clock::time_point due;
        Clock::time_point start;
        Clock::duration period{};
        uint64_t audioSamples = 0;  // samples sent so far
        size_t audioTail = 0;       // next tail in the loop
    };

    void follow(uint32_t mask, Clock::time_point now);
    bool sendFrame(Stream& s, Clock::time_point now);

    std::shared_ptr<SessionGroup> group_;
    std::vector<Stream> streams_;
    std::vector<uint8_t> message_;  // reused for every frame
};

}  // namespace dvrsim
