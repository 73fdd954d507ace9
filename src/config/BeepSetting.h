#pragma once

#include <array>

#include "foundation/IniFile.h"

namespace DVR {

// Which events make the recorder beep, and for how long (section "BEEP").
struct BeepSetting {
    static constexpr int kChannels = 16;

    int duration = 3;
    std::array<int, kChannels> alarmIn{};    // flag list
    std::array<int, kChannels> motion{};     // flag list
    std::array<int, kChannels> videoLoss{};  // flag list
    int powerUp = 0;
    int hdd = 0;

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const BeepSetting&) const = default;
};

}  // namespace DVR
