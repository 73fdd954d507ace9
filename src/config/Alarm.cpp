/*
 * Reads and writes the keys that alarm inputs and outputs have in common; the load and save of the
 * derived classes call these helpers for their shared part.
 */
#include "Alarm.h"

#include "CodeText.h"
#include "Encoding.h"

namespace DVR {

std::string Alarm::sectionName() const {
    // The index picks the section, so it must be set before a load or save.
    return DVR::sectionName(sectionPrefix(), index_);
}

const char* Alarm::typeText() const {
    return alarmTypeText(type);
}

void Alarm::loadAlarmKeys(const Zu::IniFile& store) {
    const std::string section = sectionName();
    name = store.getString(section, "name", "");
    enable = readSwitch(store, section, "enable", false);
    type = store.getInt(section, "type", 0);
}

void Alarm::saveAlarmKeys(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setString(section, "name", name);
    store.setInt(section, "enable", enable ? 1 : 0);
    store.setInt(section, "type", type);
}

}  // namespace DVR
