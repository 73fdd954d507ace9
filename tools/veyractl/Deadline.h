#pragma once

#include <chrono>
#include <optional>

// The overall time limit of one run and the Ctrl-C (SIGINT, SIGTERM) flag.
class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    // `seconds` from now; no limit when empty.
    explicit Deadline(std::optional<double> seconds);

    bool limited() const { return at_.has_value(); }
    bool expired() const { return at_ && Clock::now() >= *at_; }
    double seconds() const { return seconds_; }

    // Routes SIGINT and SIGTERM to the flag below and ignores SIGPIPE and
    // SIGXFSZ (Zu::initProcessSignals: a reader that goes away, or a file that
    // reaches the size limit, fails the write, not the process).
    static void installSignalHandlers();
    static bool interrupted();

    // Sleeps up to `ms`, less when the limit passes or Ctrl-C arrives.
    void sleepMs(int ms) const;

  private:
    std::optional<Clock::time_point> at_;
    double seconds_ = 0;
};
