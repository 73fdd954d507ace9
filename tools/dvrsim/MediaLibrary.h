#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "dvrsim/ChannelMedia.h"
#include "dvrsim/Scenario.h"
#include "foundation/Thread.h"

namespace dvrsim {

// Builds each channel's media on first demand, on a background thread, so
// that the simulator starts at once and serving is only copying. A channel
// asked for while it is being built is null until it is ready.
class MediaLibrary : public Zu::Thread {
  public:
    MediaLibrary(const Scenario& scenario, int model);
    ~MediaLibrary() override;

    // The channel's media when built; null while it is queued or being built
    // (asking queues it) and when it could not be built. Any thread.
    std::shared_ptr<const ChannelMedia> get(int channel);
    // Queues every enabled channel. Any thread.
    void prepareAll();
    void stop() override;

  protected:
    void run() override;  // the builder thread

  private:
    enum class State { Idle, Queued, Ready, Failed };

    const Scenario& scenario_;
    const int model_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::array<State, kChannels> state_{};                              // guarded by lock_
    std::array<std::shared_ptr<const ChannelMedia>, kChannels> media_;  // guarded by lock_
    std::deque<int> asked_;     // guarded by lock_: channels streams wait for, first come first
    std::deque<int> prepared_;  // guarded by lock_: channels built ahead of demand
    bool stopping_ = false;     // guarded by lock_
};

}  // namespace dvrsim
