/*
 * Passes indexing, loading and saving on to the parts of a channel's normal profile and to the
 * base class, which handles the profile's own keys.
 */
#include "Camera.h"

namespace DVR {

void Camera::setIndex(int index) {
    // Each part holds its own copy of the index, so a new part must be numbered here too.
    CameraBase::setIndex(index);
    schedule.setIndex(index);
    motion.setIndex(index);
    image.index = index;
    ptz.index = index;
    emergency.index = index;
}

void Camera::load(const Zu::IniFile& store) {
    motion.load(store);
    image.load(store);
    ptz.load(store);
    schedule.load(store);
    emergency.load(store);
    CameraBase::load(store);
}

void Camera::save(Zu::IniFile& store) const {
    motion.save(store);
    image.save(store);
    ptz.save(store);
    schedule.save(store);
    emergency.save(store);
    CameraBase::save(store);
}

}  // namespace DVR
