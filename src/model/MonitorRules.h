#pragma once

#include <array>
#include <string>
#include <vector>

namespace model {

// The rules of the monitor frames, without windows: monitor k (2..10) is a
// secondary screen that may get a frame of its own; monitor 1 is the main
// window's. Frames are kept by monitor index 0..8 (monitors 2..10).
struct MonitorRules {
    static constexpr int kFrames = 9;  // monitors 2..10
    static constexpr int kMaxMonitors = 10;
    using OpenFrames = std::array<bool, kFrames>;  // by monitor index

    // "Monitor k": enabled when there is more than one monitor and at least
    // k of them; an open frame can always be closed again, also after its
    // screen went.
    static bool monitorEnabled(int k, int monitorCount, bool open);
    // "Show All" and "Hide All": more than one monitor.
    static bool allEnabled(int monitorCount) { return monitorCount > 1; }
    // The monitor indexes that "Show All" opens: every secondary monitor
    // (up to monitor 10) that has no frame.
    static std::vector<int> showAllTargets(int monitorCount, const OpenFrames& open);
    // The frame caption of monitor index i: "Monitor[%d]" with i + 2.
    static std::string caption(int monitorIndex);
    // The Select Monitor list: "Monitor[1]" (the main window), then the open
    // frames' captions in monitor order.
    static std::vector<std::string> selectList(const OpenFrames& open);
    // The monitor index of the frame listed at `position` (1 = the first
    // open frame), or -1.
    static int frameAtPosition(int position, const OpenFrames& open);
    // The position a frame is listed at, or 0 when it is not open.
    static int positionOfFrame(int monitorIndex, const OpenFrames& open);
};

// The tabs of one monitor frame in tab order: what each tab holds (a live
// view, a search view or a map frame) and its slot in the view table. A
// window's tab index is its position here, so removing a tab renumbers the
// tabs after it.
class MonitorTabs {
  public:
    enum class Kind { kLive = 0, kSearch = 1, kMap = 2 };
    struct Tab {
        Kind kind;
        int slot;
        bool operator==(const Tab&) const = default;
    };

    // Adds a tab at the end; its tab index.
    int add(Kind kind, int slot);
    // The tab index of a window, or -1.
    int indexOf(Kind kind, int slot) const;
    // Removes the window's tab; the tab index it had, or -1.
    int remove(Kind kind, int slot);
    const std::vector<Tab>& tabs() const { return tabs_; }
    int size() const { return static_cast<int>(tabs_.size()); }
    // The slots of its views (live and search) and of its map frames, in tab order.
    std::vector<int> viewSlots() const;
    std::vector<int> mapSlots() const;

  private:
    std::vector<Tab> tabs_;
};

}  // namespace model
