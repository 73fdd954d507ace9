/*
 * Reads and writes one channel's emergency reaction in a section of its own. The index is not part
 * of the stored data, so it must be set before load or save: index 0 uses "EMERGENCY+1", while the
 * initial -1 would give "EMERGENCY+0".
 */
#include "EmergencySetting.h"

#include "Encoding.h"

namespace DVR {

std::string EmergencySetting::sectionName() const {
    // The qualifier is needed because the member of the same name hides the namespace function.
    return DVR::sectionName("EMERGENCY", index);
}

void EmergencySetting::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    preset = store.getInt(section, "preset", 0);
    layout = store.getInt(section, "layout", 0);
    beepDuration = store.getInt(section, "beepDuration", 0);
    beep = readSwitch(store, section, "beep", false);
    popup = readSwitch(store, section, "popup", false);
    networkSend = readSwitch(store, section, "networkSend", false);
}

void EmergencySetting::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setInt(section, "preset", preset);
    store.setInt(section, "layout", layout);
    store.setInt(section, "beepDuration", beepDuration);
    store.setInt(section, "beep", beep ? 1 : 0);
    store.setInt(section, "popup", popup ? 1 : 0);
    store.setInt(section, "networkSend", networkSend ? 1 : 0);
}

}  // namespace DVR
