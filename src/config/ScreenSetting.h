#pragma once

#include "foundation/IniFile.h"

namespace DVR {

// What the recorder's own monitor shows (section "SCREEN").
struct ScreenSetting {
    static constexpr int kMaxSequenceDuration = 60;
    static constexpr int kDefaultSequenceDuration = 3;

    int showCameraName = 1;
    int showRecordMode = 1;
    int showAudioRecIcon = 1;
    int statusBarAutoHide = 0;
    int statusBarDuration = 2;
    int showMotionBlock = 0;
    int sequenceCheck = 0;
    int sequenceDuration = kDefaultSequenceDuration;

    // A sequence duration outside 1..60 becomes 3 and switches the sequence off.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const ScreenSetting&) const = default;
};

}  // namespace DVR
