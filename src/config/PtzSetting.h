#pragma once

#include <array>
#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// The PTZ device behind a camera, kept in its "CAMERA+n" section.
struct PtzSetting {
    static constexpr int kPresets = 128;

    int index = -1;
    std::string model = "None";
    int id = 1;  // the PTZ device id
    int tourDuration = 3;
    std::array<int, kPresets> presetId{};  // one flag per preset number
    int baudrate = 9600;
    int databit = 8;
    std::string paritybit = "None";
    std::string stopbit = "1";

    std::string sectionName() const;
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const PtzSetting&) const = default;
};

}  // namespace DVR
