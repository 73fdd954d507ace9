/*
 * Measures a frame's offset, arrival minus stream time, against the smallest one since the last
 * re-base; the excess is the lateness. Only differences between offsets count, so the two clocks
 * need no common epoch. Frames must come in delivery order, as the previous stream time and the
 * drop state carry over between calls.
 */
#include "media/LatenessGate.h"

#include <utility>

namespace media {

LatenessGate::LatenessGate(std::chrono::microseconds threshold, Now now)
    : thresholdUs_(threshold.count()), now_(std::move(now)) {}

bool LatenessGate::admit(uint32_t seconds, uint32_t microseconds, bool keyFrame) {
    return admit(seconds, microseconds, keyFrame, now_());
}

bool LatenessGate::admit(uint32_t seconds, uint32_t microseconds, bool keyFrame,
                         Clock::time_point arrival) {
    const int64_t stream = int64_t(seconds) * 1000000 + int64_t(microseconds);
    const int64_t arrived =
        std::chrono::duration_cast<std::chrono::microseconds>(arrival.time_since_epoch()).count();
    const int64_t offset = arrived - stream;
    const int64_t jump = stream - lastStream_;
    const int64_t maxJump = std::chrono::microseconds(kClockJump).count();
    // A re-base here also ends a running drop, so even a non-key frame passes.
    if (!started_ || jump > maxJump || jump < -maxJump) {
        rebase(offset, stream);
        return true;
    }
    lastStream_ = stream;
    // At a 300 ms threshold, offsets of 1000, 1200 and 1350 ms give 0, 200 and 350 ms: the third
    // frame is late.
    if (offset < base_) base_ = offset;
    lateness_ = offset - base_;
    const bool late = lateness_ > thresholdUs_;
    if (!keyFrame) {
        if (dropping_ || late) {
            if (!dropping_) lateKeysInDrop_ = 0;
            dropping_ = true;
            ++dropped_;
            return false;
        }
        return true;
    }
    // Key frames are always shown.
    if (dropping_) {
        if (!late) {
            dropping_ = false;
        } else if (++lateKeysInDrop_ >= 2) {
            // Still late after skipping a whole stretch between key frames:
            // the reference is wrong, not the pane.
            rebase(offset, stream);
        }
    }
    return true;
}

void LatenessGate::rebase(int64_t offset, int64_t streamTime) {
    // The first start is not counted as a re-base.
    if (started_) ++rebases_;
    started_ = true;
    base_ = offset;
    lastStream_ = streamTime;
    lateness_ = 0;
    dropping_ = false;
    lateKeysInDrop_ = 0;
}

// The dropped_ and rebases_ totals survive.
void LatenessGate::reset() {
    started_ = false;
    base_ = lastStream_ = lateness_ = 0;
    dropping_ = false;
    lateKeysInDrop_ = 0;
}

}  // namespace media
