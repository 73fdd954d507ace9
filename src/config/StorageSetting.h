#pragma once

#include "foundation/IniFile.h"

namespace DVR {

// How the recorder fills its disks (section "Storage").
struct StorageSetting {
    int recordDurationMode = 0;
    int recordDuration = 0;
    int writeMode = 0;
    int useEarlyWarning = 1;
    int earlyWarning = 5;

    // Every missing key loads as 0.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const StorageSetting&) const = default;
};

}  // namespace DVR
