#pragma once

#include <atomic>
#include <functional>

#include "media/CMMTimer.h"

namespace playback {

// The periodic tick of the playback control. `stop` returns only after a tick
// in progress has finished, so the control may reset what the tick uses.
class TickTimer {
  public:
    virtual ~TickTimer() = default;
    // Starts ticking every `periodMs`; false when it cannot.
    virtual bool start(unsigned periodMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// The tick on the multimedia timer: the timer resolution is asked for at the
// period (clamped to the device's range) and the tick runs on the timer's own
// thread.
class MMTickTimer : public TickTimer {
  public:
    bool start(unsigned periodMs, std::function<void()> tick) override;
    void stop() override;
    bool running() const override { return timer_.running() != 0; }
    // 1 while a tick runs on the timer thread.
    bool tickRunning() const { return tickRunning_.load(); }

  private:
    CMMTimer timer_;
    std::atomic<bool> tickRunning_{false};
};

}  // namespace playback
