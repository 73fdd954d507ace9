#pragma once

#include <array>

#include "Alarm.h"

namespace DVR {

// An alarm input (section "ALARMIN+n") and what it sets off: alarm outputs,
// camera recording, presets, beep and e-mail.
class AlarmIn : public Alarm {
  public:
    AlarmIn() {
        type = 0;
        presetInterval.fill(3);
    }
    const char* sectionPrefix() const override { return "ALARMIN"; }

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const AlarmIn&) const = default;

    std::array<int, kChannels> linkAlarm{};   // one flag per alarm output
    std::array<int, kChannels> linkCamera{};  // one flag per camera
    int preset = 0;
    std::array<int, kChannels> linkPreset{};      // one preset number per camera
    std::array<int, kChannels> presetInterval{};  // one value per camera, 3 by default
    int email = 0;
    int beep = 0;
    int outDuration = 3;
};

}  // namespace DVR
