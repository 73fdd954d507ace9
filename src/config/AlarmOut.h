#pragma once

#include <array>

#include "Alarm.h"
#include "Schedule.h"

namespace DVR {

// An alarm output (section "ALARMOUT+n"): how long it stays on, when it may
// switch, and which alarm inputs, motion and video loss drive it.
class AlarmOut : public Alarm {
  public:
    const char* sectionPrefix() const override { return "ALARMOUT"; }
    // Also indexes the schedule.
    void setIndex(int index) override;

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const AlarmOut&) const = default;

    int duration = 3;
    AlmSchedule schedule;
    std::array<int, kChannels> alarmIn{};    // one flag per alarm input
    std::array<int, kChannels> motion{};     // one flag per channel
    std::array<int, kChannels> videoLoss{};  // one flag per channel
};

}  // namespace DVR
