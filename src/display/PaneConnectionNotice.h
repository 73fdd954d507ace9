#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display {

// What a pane says while the recorder of its camera is not connected: a few
// lines ("Connection lost 12:03:44", "Reconnecting in 4 s") drawn over the
// last picture, which is dimmed meanwhile. When the connection is back the
// lines may be held until a newer picture than the one on screen arrives,
// so that an old picture is never shown as if it were live.
//
// User-interface thread (the pane's).
class PaneConnectionNotice {
  public:
    // New lines (none: no notice). True when they changed. Ends a hold.
    bool set(std::vector<std::string> lines);
    // Keeps the lines until a picture newer than `shown` (the pane's count
    // of pictures presented) is painted.
    void holdUntilNewPicture(uint64_t shown);
    // At paint time, with the count of the picture being painted: whether
    // the notice is drawn over it. A held notice goes once a newer one came.
    bool showsOver(uint64_t shown);

    bool active() const { return !lines_.empty(); }
    bool held() const { return held_; }
    const std::vector<std::string>& lines() const { return lines_; }
    // The lines as the accessible name carries them: ", " between them.
    std::string spoken() const;

  private:
    std::vector<std::string> lines_;
    bool held_ = false;
    uint64_t heldOver_ = 0;  // held_: the picture shown when the hold began
};

}  // namespace display
