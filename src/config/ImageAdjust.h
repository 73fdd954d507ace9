#pragma once

#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// The live image adjustments of a camera, kept in its "CAMERA+n" section.
struct ImageAdjust {
    int index = -1;
    int saturation = 52;
    int contrast = 70;
    int brightness = 54;

    std::string sectionName() const;
    // Missing keys load as 56, 69 and 50.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const ImageAdjust&) const = default;
};

}  // namespace DVR
