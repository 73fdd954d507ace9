#pragma once

#include <array>
#include <vector>

namespace model {

// What dropping a recorder's cameras from the server tree onto a live view's
// pane does, decided without any window. The view then carries the plan out
// under the decode lock: it empties the panes, moves and puts the cameras and
// requests their live streams.
struct DropPlan {
    struct Put {
        int channel = 0;    // 0-based
        int toPane = -1;
    };
    // Panes emptied first (their cameras leave them; live streams are stopped
    // by the empty-pane operation's own rules).
    std::vector<int> emptyFirst;
    // Panes that lose their camera because it moves into a receiving pane:
    // cleared without a live stop (the camera goes on streaming in its new
    // pane).
    std::vector<int> emptyOld;
    // Cameras put into panes, in order.
    std::vector<Put> puts;
    // A single camera that moved from another pane: the camera that the drop
    // pane held moves into the freed pane (-1 -1 when nothing moves back).
    int swapFromPane = -1;
    int swapToPane = -1;
    // The dropped camera takes over the replaced camera's sound (a camera
    // that was shown nowhere dropped on an occupied pane).
    bool takeOverSound = false;
    // Live requests: all channels in one request, or these channels (0-based).
    bool requestAll = false;
    std::vector<int> requestChannels;
};

class DropPlanner {
  public:
    static constexpr int kPanes = 98;
    static constexpr int kGroupLastPane = 63;  // the Camera group fills no pane beyond this

    // The recorder's cameras: where each is shown in the target view (-1
    // nowhere), and which may not be requested (hidden for the logged-in user
    // or disabled on the recorder).
    struct Cameras {
        int count = 0;
        std::array<int, 64> pane{};
        std::array<bool, 64> hidden{};
        std::array<bool, 64> disabled{};
        Cameras() { pane.fill(-1); }
    };

    // The "Camera" group dropped on `dropPane`: from the drop pane one pane
    // per camera, none beyond pane 63 (only the drop pane when it lies beyond).
    static DropPlan groupDrop(int dropPane, const Cameras& cameras);
    // One camera dropped on `dropPane`, which holds a camera when
    // `dropPaneOccupied` (of this recorder or of another).
    static DropPlan cameraDrop(int dropPane, int channel, const Cameras& cameras,
                               bool dropPaneOccupied);
};

}  // namespace model
