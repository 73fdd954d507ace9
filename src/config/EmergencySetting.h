#pragma once

#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// What the client does when an emergency call arrives for a channel
// (section "EMERGENCY+n"): the preset to move to, the pane layout to show,
// a beep, a popup and whether the call is passed on over the network.
struct EmergencySetting {
    int index = -1;
    int preset = 0;
    int layout = 0;
    bool beep = false;
    int beepDuration = 0;
    bool popup = false;
    bool networkSend = false;

    std::string sectionName() const;
    // Every missing key loads as 0.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const EmergencySetting&) const = default;
};

}  // namespace DVR
