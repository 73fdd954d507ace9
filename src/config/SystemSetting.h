#pragma once

#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// Recorder-wide settings of section "SYSTEM": name, video system, spot
// monitor, beeps, time server, interface style, logout and POS link.
struct SystemSetting {
    std::string name = "DVR";
    int videoType = 0;  // 0 NTSC, 1 PAL
    int remoconId = 0;
    int volume = 5;
    int language = 0;
    std::string spotChannel = "0";
    int spotDuration = 3;
    int spotEnable = 0;
    int spotRotate = 0;
    int spotRotateMode = 1;
    int dispTemp = 0;
    int smartWarningTemp = 65;
    bool smartWarningTempCheck = true;
    int keyBeep = 1;
    int systemBeep = 0;
    int eventBeepMot = 0;
    int eventBeepSen = 0;
    int alphaBlending = 2;
    int useNtp = 0;
    int ntpPort = 123;
    std::string ntpServer = "pool.ntp.org";
    int ntpDuration = 3;
    std::string uiStyle = "Style1";
    bool autoLogout = false;
    int autoLogoutDur = 5;
    bool videoLossRecord = false;
    std::string posAddress;
    int posPort = -1;
    bool useAlarmRec = false;
    bool useMotionRec = false;
    bool usePanicRec = false;

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const SystemSetting&) const = default;
};

}  // namespace DVR
