#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "media/CGop.h"

// GOPs of recorded video waiting to be played, one first-in-first-out queue
// per channel 0..15. The command connection thread pushes, the playback thread
// peeks and pops, and either may clear. A GOP handed out by `front` or `pop`
// is shared: it stays valid for its holder even when another thread clears
// the queue at the same moment, and is freed when the last holder lets go.
class CReadQueue {
  public:
    static constexpr int kChannels = 16;

    CReadQueue() = default;
    ~CReadQueue();
    CReadQueue(const CReadQueue&) = delete;
    CReadQueue& operator=(const CReadQueue&) = delete;

    // Appends the GOP to the queue of its header's channel. A null GOP is
    // ignored (0). A GOP whose channel is 16 or more has no queue: it is
    // deleted and -1 returned. Otherwise 0.
    int push(std::unique_ptr<CGop> gop);
    // Removes and returns the oldest GOP of the channel; null when none.
    std::shared_ptr<CGop> pop(int channel);
    // The oldest GOP of the channel, left in the queue; null when none. The
    // holder may read it (and write into its payloads: the frame path puts
    // coding-5 parameter sets there) while nobody else does: the playback
    // thread is its only reader.
    std::shared_ptr<CGop> front(int channel) const;
    int count(int channel) const;
    // Sum of `count` over the 16 channels.
    int total() const;
    // Deletes every queued GOP.
    void clear();

  private:
    static bool validChannel(int channel) { return channel >= 0 && channel < kChannels; }

    mutable std::mutex lock_;
    std::deque<std::shared_ptr<CGop>> queues_[kChannels];  // guarded by lock_
};
