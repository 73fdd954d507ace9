/*
 * Moves the recorder-wide settings through three tables, one each for integers, switches and
 * texts, which load and save share. Load fills all members first and then replaces the values that
 * count as unset, so these repairs must stay behind the table passes. Save writes the members as
 * they are.
 */
#include "SystemSetting.h"

#include "FieldTable.h"
#include "foundation/DateTime.h"

namespace DVR {

namespace {

constexpr const char* kSection = "SYSTEM";
constexpr const char* kDefaultNtpServer = "pool.ntp.org";
constexpr const char* kDefaultStyle = "Style1";
// A style name of older firmware that the recorder no longer offers.
constexpr const char* kRetiredStyle = "Kelp";

using S = SystemSetting;

// A missing key gives 0 here whatever the struct starts with: volume becomes 0 instead of 5, and
// posPort 0 instead of -1.
constexpr IntField<S> kInts[] = {
    {"videoType", &S::videoType, 0},
    {"remoconId", &S::remoconId, 0},
    {"volume", &S::volume, 0},
    {"language", &S::language, 0},
    {"spotDuration", &S::spotDuration, 0},
    {"spotEnable", &S::spotEnable, 0},
    {"spotRotate", &S::spotRotate, 0},
    {"spotRotateMode", &S::spotRotateMode, 0},
    {"dispTemp", &S::dispTemp, 0},
    {"smartWarningTemp", &S::smartWarningTemp, 0},
    {"keyBeep", &S::keyBeep, 0},
    {"systemBeep", &S::systemBeep, 0},
    {"eventBeepMot", &S::eventBeepMot, 0},
    {"eventBeepSen", &S::eventBeepSen, 0},
    {"alphaBlending", &S::alphaBlending, 0},
    {"useNtp", &S::useNtp, 0},
    {"ntpPort", &S::ntpPort, 0},
    {"ntpDuration", &S::ntpDuration, 0},
    {"autoLogoutDur", &S::autoLogoutDur, 0},
    {"posPort", &S::posPort, 0},
};

// The last value applies when the key is missing; the temperature check is the one switch that
// then turns on.
constexpr SwitchField<S> kSwitches[] = {
    {"smartWarningTempCheck", &S::smartWarningTempCheck, true},
    {"autoLogout", &S::autoLogout, false},
    {"videoLossRecord", &S::videoLossRecord, false},
    {"useAlarmRec", &S::useAlarmRec, false},
    {"useMotionRec", &S::useMotionRec, false},
    {"usePanicRec", &S::usePanicRec, false},
};

// An empty fallback lets load notice a missing server or style and fill it in below; the other
// texts may stay empty.
constexpr TextField<S> kTexts[] = {
    {"name", &S::name, ""},
    {"spotChannel", &S::spotChannel, ""},
    {"ntpServer", &S::ntpServer, ""},
    {"uiStyle", &S::uiStyle, ""},
    {"posAddress", &S::posAddress, ""},
};

}  // namespace

void SystemSetting::load(const Zu::IniFile& store) {
    loadFields(store, kSection, *this, kInts);
    loadFields(store, kSection, *this, kSwitches);
    loadFields(store, kSection, *this, kTexts);

    Zu::StringUtil::trim(spotChannel);
    // Not the same as the initial value: a new struct holds 65, a store without the key gives 60.
    if (smartWarningTemp == 0) smartWarningTemp = 60;
    if (ntpPort == 0) ntpPort = 123;
    if (ntpServer.empty()) ntpServer = kDefaultNtpServer;
    // A retired name is replaced in the member, so the next save writes the current style.
    if (uiStyle.empty() || uiStyle == kRetiredStyle) uiStyle = kDefaultStyle;
    // Zero counts as unset here, so a stored 0 cannot be kept; it comes back as 5.
    if (autoLogoutDur == 0) autoLogoutDur = 5;
}

void SystemSetting::save(Zu::IniFile& store) const {
    saveFields(store, kSection, *this, kInts);
    saveFields(store, kSection, *this, kSwitches);
    saveFields(store, kSection, *this, kTexts);
}

}  // namespace DVR
