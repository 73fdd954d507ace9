#pragma once

#include <array>
#include <atomic>

// Which panes of a live view play an instant replay instead of their live
// pictures. While a pane replays, its live frames are not shown (the rest of
// the wall stays live); after it returns to live, its live frames are taken
// from the next key frame on, so that the decoder never builds on a replayed
// picture. Any thread: the states are atomics.
class ReplayGates {
  public:
    static constexpr int kPanes = 98;

    void begin(int pane);  // the pane replays
    void end(int pane);    // back to live, from the next live key frame
    bool replaying(int pane) const;
    // A live frame for the pane: false while it replays or waits for a key frame.
    bool admitLive(int pane, bool keyFrame);
    // A replayed frame for the pane: only while it replays.
    bool admitReplay(int pane) const;

  private:
    enum State : int { kLive = 0, kReplay = 1, kAwaitKey = 2 };
    std::array<std::atomic<int>, kPanes> states_{};
};
