/*
 * Reads and writes the PTZ values of one camera in a section chosen by index, so index must be set
 * before either call. Missing keys give empty texts and zeros, which replace the initial "None",
 * 9600 and 8 instead of keeping them.
 */
#include "PtzSetting.h"

#include "Encoding.h"

namespace DVR {

std::string PtzSetting::sectionName() const {
    // The qualifier is needed: the member of the same name hides the free function, and the call
    // with two arguments would not compile.
    return DVR::sectionName("CAMERA", index);
}

void PtzSetting::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    model = store.getString(section, "model", "");
    id = store.getInt(section, "id", 0);
    tourDuration = store.getInt(section, "tourDuration", 0);
    baudrate = store.getInt(section, "baudrate", 0);
    databit = store.getInt(section, "databit", 0);
    paritybit = store.getString(section, "paritybit", "");
    stopbit = store.getString(section, "stopbit", "");
    readList(store, section, "presetId", ListKind::Flag, presetId);
}

void PtzSetting::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setString(section, "model", model);
    store.setInt(section, "id", id);
    store.setInt(section, "tourDuration", tourDuration);
    store.setInt(section, "baudrate", baudrate);
    store.setInt(section, "databit", databit);
    store.setString(section, "paritybit", paritybit);
    store.setString(section, "stopbit", stopbit);
    store.setString(section, "presetId", listText(ListKind::Flag, presetId));
}

}  // namespace DVR
