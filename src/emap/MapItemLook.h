#pragma once

#include <array>
#include <string>

#include "emap/CMapBaseItem.h"

// How a map item looks: which of its images is drawn, its icon's resource
// name, and the camera directions with their menu texts.
namespace MapItemLook {

struct Direction {
    int value;
    const char* text;
};
// In the order of the item menu's "Direction" sub-menu.
constexpr std::array<Direction, 8> kDirections{{{0, "East"},
                                                {2, "South East"},
                                                {4, "South"},
                                                {6, "South West"},
                                                {8, "West"},
                                                {10, "North West"},
                                                {12, "North"},
                                                {14, "North East"}}};

// One of 0, 2, ..., 14; anything else becomes 0 (East).
int normaliseDirection(int direction);
// The menu entry for direction `entry` carries a check mark when the
// camera's direction is `entry` or `entry` - 1.
bool directionChecked(int entry, int cameraDirection);

// The image of an item: a camera's image d is direction d off line, d + 1 on
// line; an alarm's image 0 is inactive, 1 active.
int imageIndex(const CMapBaseItem& item, bool active);
// The icon file (without folder and extension) of an image:
// "map-camera-<direction>-on|off", "map-alarmin-on|off", "map-alarmout-on|off".
std::string iconName(MapItemType type, int image);

}  // namespace MapItemLook
