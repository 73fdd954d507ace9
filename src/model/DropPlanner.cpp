/*
 * Works out the pane changes and stream requests of a drop from a snapshot of where the recorder's
 * cameras are shown. Both planners return an empty plan for a pane out of range or when there is
 * no camera to place. Nothing is changed here: the caller carries out the plan.
 */
#include "model/DropPlanner.h"

#include <algorithm>

namespace model {

namespace {

bool validPane(int pane) { return pane >= 0 && pane < DropPlanner::kPanes; }

}  // namespace

DropPlan DropPlanner::groupDrop(int dropPane, const Cameras& cameras) {
    DropPlan plan;
    const int count = std::clamp(cameras.count, 0, 64);
    if (!validPane(dropPane) || count == 0) return plan;
    // Pane 10 with 4 cameras ends at 13; pane 60 with 10 ends at 63, so only the first four are
    // placed; pane 70 takes one camera.
    const int last = dropPane > kGroupLastPane ? dropPane
                                               : std::min(kGroupLastPane, dropPane + count - 1);
    for (int p = dropPane; p <= last; ++p) plan.emptyFirst.push_back(p);

    // A copy, because cameras standing in the receiving panes get marked as shown nowhere:
    // emptyFirst already clears those panes, and without the mark emptyOld would list them a
    // second time.
    std::array<int, 64> where = cameras.pane;
    for (int c = 0; c < count; ++c)  // cameras in the emptied panes are shown nowhere now
        if (where[c] >= dropPane && where[c] <= last) where[c] = -1;

    int target = dropPane;
    for (int c = 0; c < count && target <= last; ++c, ++target) {
        if (validPane(where[c])) plan.emptyOld.push_back(where[c]);
        plan.puts.push_back({c, target});
    }
    const bool allPlaced = static_cast<int>(plan.puts.size()) == count;
    bool anyHidden = false;
    for (const DropPlan::Put& put : plan.puts) anyHidden = anyHidden || cameras.hidden[put.channel];
    if (allPlaced && !anyHidden) {
        plan.requestAll = true;
    } else {
        for (const DropPlan::Put& put : plan.puts)
            if (!cameras.hidden[put.channel] && !cameras.disabled[put.channel])
                plan.requestChannels.push_back(put.channel);
    }
    return plan;
}

DropPlan DropPlanner::cameraDrop(int dropPane, int channel, const Cameras& cameras,
                                 bool dropPaneOccupied) {
    DropPlan plan;
    if (!validPane(dropPane) || channel < 0 || channel >= std::clamp(cameras.count, 0, 64))
        return plan;
    const int from = cameras.pane[channel];
    if (from == dropPane) return plan;  // already there
    // A camera shown nowhere has no pane to give in exchange, so the occupant is emptied out; one
    // moving from pane 3 to an occupied pane 7 sends the occupant from 7 to 3.
    if (!validPane(from)) {
        if (dropPaneOccupied) {
            plan.emptyFirst.push_back(dropPane);
            plan.takeOverSound = true;
        }
    } else {
        plan.emptyOld.push_back(from);
        if (dropPaneOccupied) {
            plan.swapFromPane = dropPane;
            plan.swapToPane = from;
        }
    }
    plan.puts.push_back({channel, dropPane});
    if (!cameras.hidden[channel] && !cameras.disabled[channel])
        plan.requestChannels.push_back(channel);
    return plan;
}

}  // namespace model
