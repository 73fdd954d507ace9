#pragma once

// The docking panes of the main window, by the ids their layouts are stored
// under (each dock's object name is "dock-<id>").
namespace DockIds {
constexpr int kServer = 4000;
constexpr int kProperties = 4001;
constexpr int kClock = 122;
constexpr int kEvent = 4002;
constexpr int kSearch = 4003;
constexpr int kPtz = 4004;
constexpr int kAlarm = 4005;
constexpr int kMap = 4006;
// In the order the View menu lists them.
constexpr int kAll[] = {kServer, kProperties, kAlarm, kEvent, kSearch, kPtz, kMap, kClock};
}  // namespace DockIds
