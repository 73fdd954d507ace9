#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace media {

// Keeps one pane's live video live. Fed each frame's stream time (the frame
// header's seconds and microseconds) and the time it arrived (steady clock),
// it keeps how late the pane is: the arrival against the stream's own clock,
// relative to the best (earliest) seen since the last re-base. When the pane
// falls behind by more than the threshold it has the caller drop frames until
// the next key frame, so a pane that cannot keep up skips ahead instead of
// showing ever older video.
//
// - A frame on time is always shown; a key frame is never dropped.
// - A late non-key frame starts a drop; every non-key frame up to the next
//   key frame is dropped.
// - The key frame that ends a drop is shown. When it is on time the drop
//   ends. When it is still late, the backlog reached past it: frames are
//   dropped up to the next key frame as well, which is shown and becomes the
//   new reference (re-base), so that a reference taken from an early outlier
//   or a recorder clock that drifts cannot keep the pane dropping.
// - A jump of the stream clock by more than 5 s either way (the recorder's
//   clock was set) re-bases at that frame instead of dropping.
//
// Not thread-safe: one delivering thread feeds one gate (the live view calls
// it from putFrame of its pane).
class LatenessGate {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::chrono::milliseconds kDefaultThreshold{300};
    static constexpr std::chrono::seconds kClockJump{5};

    explicit LatenessGate(std::chrono::microseconds threshold = kDefaultThreshold,
                          Now now = &Clock::now);

    // True when the frame is to be decoded and shown, false when it is to be
    // dropped. The arrival time is taken from the clock given at construction.
    bool admit(uint32_t seconds, uint32_t microseconds, bool keyFrame);
    // The same with the arrival time given.
    bool admit(uint32_t seconds, uint32_t microseconds, bool keyFrame, Clock::time_point arrival);

    // Starts afresh (the pane's camera changed).
    void reset();

    // How late the last frame was against the reference (0 or more).
    std::chrono::microseconds lateness() const { return std::chrono::microseconds(lateness_); }
    bool dropping() const { return dropping_; }
    uint64_t framesDropped() const { return dropped_; }
    uint64_t rebases() const { return rebases_; }

  private:
    void rebase(int64_t offset, int64_t streamTime);

    const int64_t thresholdUs_;
    Now now_;
    bool started_ = false;
    int64_t base_ = 0;        // best offset (arrival - stream time, us) since the last re-base
    int64_t lastStream_ = 0;  // stream time of the previous frame, us
    int64_t lateness_ = 0;
    bool dropping_ = false;
    int lateKeysInDrop_ = 0;  // late key frames shown since the drop started
    uint64_t dropped_ = 0;
    uint64_t rebases_ = 0;
};

}  // namespace media
