/*
 * Does the index arithmetic behind the monitor menu, the monitor list and the frame tabs. Three
 * numberings meet here: monitor numbers from 1, frame indexes two lower than the monitor number,
 * and list positions that count open frames only. MonitorRules gets the open frames from its
 * caller, while MonitorTabs keeps an ordered vector whose positions are the tab indexes.
 */
#include "model/MonitorRules.h"

#include <algorithm>

namespace model {

bool MonitorRules::monitorEnabled(int k, int monitorCount, bool open) {
    if (k < 2 || k > kMaxMonitors) return false;
    if (open) return true;
    return monitorCount > 1 && monitorCount >= k;
}

std::vector<int> MonitorRules::showAllTargets(int monitorCount, const OpenFrames& open) {
    std::vector<int> targets;
    const int count = std::min(monitorCount, kMaxMonitors);
    // With 3 monitors k takes 2 and 3, giving indexes 0 and 1 when neither is open; one monitor
    // gives an empty list.
    for (int k = 2; k <= count; ++k)
        if (!open[k - 2]) targets.push_back(k - 2);
    return targets;
}

std::string MonitorRules::caption(int monitorIndex) {
    return "Monitor[" + std::to_string(monitorIndex + 2) + "]";
}

std::vector<std::string> MonitorRules::selectList(const OpenFrames& open) {
    std::vector<std::string> list{"Monitor[1]"};
    for (int i = 0; i < kFrames; ++i)
        if (open[i]) list.push_back(caption(i));
    return list;
}

int MonitorRules::frameAtPosition(int position, const OpenFrames& open) {
    if (position < 1) return -1;
    int seen = 0;
    // The increment sits behind open[i], so closed frames are not counted: with only indexes 1 and
    // 4 open, position 2 gives 4.
    for (int i = 0; i < kFrames; ++i)
        if (open[i] && ++seen == position) return i;
    return -1;
}

int MonitorRules::positionOfFrame(int monitorIndex, const OpenFrames& open) {
    // 0 is also where selectList puts the main window, so a frame that is closed or out of range
    // maps to that entry.
    if (monitorIndex < 0 || monitorIndex >= kFrames || !open[monitorIndex]) return 0;
    int position = 0;
    for (int i = 0; i <= monitorIndex; ++i)
        if (open[i]) ++position;
    return position;
}

int MonitorTabs::add(Kind kind, int slot) {
    tabs_.push_back({kind, slot});
    return size() - 1;
}

int MonitorTabs::indexOf(Kind kind, int slot) const {
    auto it = std::find(tabs_.begin(), tabs_.end(), Tab{kind, slot});
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

int MonitorTabs::remove(Kind kind, int slot) {
    const int index = indexOf(kind, slot);
    if (index >= 0) tabs_.erase(tabs_.begin() + index);
    return index;
}

std::vector<int> MonitorTabs::viewSlots() const {
    std::vector<int> slots;
    for (const Tab& t : tabs_)
        if (t.kind != Kind::kMap) slots.push_back(t.slot);
    return slots;
}

std::vector<int> MonitorTabs::mapSlots() const {
    std::vector<int> slots;
    for (const Tab& t : tabs_)
        if (t.kind == Kind::kMap) slots.push_back(t.slot);
    return slots;
}

}  // namespace model
