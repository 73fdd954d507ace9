#pragma once

#include <cstdint>
#include <functional>

namespace model {

// How long an entry that is to stay connected waits before it tries again:
// 1, 2, 4, ... seconds up to 30, each shortened by a random part of up to a
// quarter (so that many entries that lost the same network do not all knock
// at once). A successful configuration starts the sequence afresh.
class ReconnectBackoff {
  public:
    static constexpr int kFirstMs = 1000;
    static constexpr int kLimitMs = 30000;

    // `random` gives a value in [0, 1); a fixed one makes the delays exact.
    explicit ReconnectBackoff(std::function<double()> random = {});

    // The delay before the next attempt, in milliseconds; each call doubles
    // the base for the following one.
    int nextDelayMs();
    void reset() { attempts_ = 0; }
    int attempts() const { return attempts_; }

  private:
    std::function<double()> random_;
    int attempts_ = 0;
};

}  // namespace model
