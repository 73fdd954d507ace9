/*
 * Moves one alarm input between its members and its section of the INI store. Load and save handle
 * the same keys, and both finish with the base-class helper for the keys shared with alarm
 * outputs.
 */
#include "AlarmIn.h"

#include "Encoding.h"

namespace DVR {

namespace {
// The preset lists separate their numbers with two blanks.
constexpr const char* kPresetSeparator = "  ";
}  // namespace

void AlarmIn::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    readList(store, section, "linkAlarm", ListKind::Flag, linkAlarm);
    readList(store, section, "linkCamera", ListKind::Flag, linkCamera);
    readList(store, section, "linkPreset", ListKind::Number, linkPreset);
    readList(store, section, "presetInterval", ListKind::Number, presetInterval);
    beep = store.getInt(section, "beep", 0);
    email = store.getInt(section, "email", 0);
    preset = store.getInt(section, "preset", 0);
    // The fallback for a missing key is not the value of a new object: without the key outDuration
    // becomes 0, while a fresh AlarmIn holds 3.
    outDuration = store.getInt(section, "outDuration", 0);
    loadAlarmKeys(store);
}

void AlarmIn::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    // The flag lists leave the separator to listText's default; the two number lists below pass
    // their own.
    store.setString(section, "linkAlarm", listText(ListKind::Flag, linkAlarm));
    store.setString(section, "linkCamera", listText(ListKind::Flag, linkCamera));
    store.setString(section, "linkPreset",
                    listText(ListKind::Number, linkPreset, kPresetSeparator));
    store.setString(section, "presetInterval",
                    listText(ListKind::Number, presetInterval, kPresetSeparator));
    store.setInt(section, "beep", beep);
    store.setInt(section, "email", email);
    store.setInt(section, "preset", preset);
    store.setInt(section, "outDuration", outDuration);
    saveAlarmKeys(store);
}

}  // namespace DVR
