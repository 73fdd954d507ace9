/*
 * Packs a camera's direction and its active state into one image number, the even direction plus 1
 * when active, and unpacks that number again to name the icon.
 */
#include "emap/MapItemLook.h"

namespace MapItemLook {

int normaliseDirection(int direction) {
    return direction >= 0 && direction <= 14 && direction % 2 == 0 ? direction : 0;
}

bool directionChecked(int entry, int cameraDirection) {
    return cameraDirection == entry || cameraDirection == entry - 1;
}

int imageIndex(const CMapBaseItem& item, bool active) {
    if (item.type() == MapItemType::kCamera) {
        // The type test above is what makes this cast valid. A direction outside the even values
        // is drawn as 0, so 7 on an active camera gives image 1.
        const int direction =
            normaliseDirection(static_cast<const CMapCameraItem&>(item).direction);
        return direction + (active ? 1 : 0);
    }
    return active ? 1 : 0;
}

std::string iconName(MapItemType type, int image) {
    const char* state = image % 2 == 1 ? "on" : "off";
    switch (type) {
        case MapItemType::kCamera:
            // Image 5 splits into direction 4 and "on": "map-camera-4-on".
            return "map-camera-" + std::to_string(normaliseDirection(image - image % 2)) + "-" +
                   state;
        case MapItemType::kAlarmIn:
            return std::string("map-alarmin-") + state;
        case MapItemType::kAlarmOut:
            // Leaves the switch for the final return, so that every path yields a name.
            break;
    }
    return std::string("map-alarmout-") + state;
}

}  // namespace MapItemLook
