/*
 * Reads and writes the picture settings of one camera, whose index must be set first because it
 * names the section: index 0 uses "CAMERA+1".
 */
#include "ImageAdjust.h"

#include "Encoding.h"

namespace DVR {

std::string ImageAdjust::sectionName() const {
    return DVR::sectionName("CAMERA", index);
}

void ImageAdjust::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    // Missing keys reset the fields to these values instead of keeping what they held.
    saturation = store.getInt(section, "saturation", 56);
    contrast = store.getInt(section, "contrast", 69);
    brightness = store.getInt(section, "brightness", 50);
}

void ImageAdjust::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setInt(section, "saturation", saturation);
    store.setInt(section, "contrast", contrast);
    store.setInt(section, "brightness", brightness);
}

}  // namespace DVR
