/*
 * Loads and saves the keys that the camera profiles share and turns their codes into display text.
 * The section name comes from the virtual prefix and the index, so one body serves each kind, and
 * setIndex has to run before a load or save. Codes without a stored value are left alone, which
 * lets defaults set earlier survive a load.
 */
#include "CameraBase.h"

#include "CodeText.h"
#include "Encoding.h"

namespace DVR {

namespace {
// A code key that is missing or holds -1 leaves the field as it was.
void readCode(const Zu::IniFile& store, const std::string& section, const char* key, int& field) {
    // With fps at 1, a missing key leaves 1 and a stored 3 makes it 3. The range is not tested
    // here; the text functions deal with unknown codes.
    const int value = store.getInt(section, key, -1);
    if (value != -1) field = value;
}
}  // namespace

std::string CameraBase::sectionName() const {
    // The qualifier is needed here and in the text methods below: inside the class the plain name
    // finds the member, which takes no arguments and hides the free function.
    return DVR::sectionName(sectionPrefix(), index_);
}

void CameraBase::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    name = store.getString(section, "name", "");
    enable = readSwitch(store, section, "enable", true);
    audioEnable = readSwitch(store, section, "audioEnable", false);
    audioChannel = store.getInt(section, "audioChannel", index_);
    readCode(store, section, "size", size);
    readCode(store, section, "quality", quality);
    readCode(store, section, "fps", fps);
    readCode(store, section, "preAlarm", preAlarm);
    readCode(store, section, "postAlarm", postAlarm);
}

void CameraBase::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setString(section, "name", name);
    store.setInt(section, "enable", enable ? 1 : 0);
    store.setInt(section, "audioEnable", audioEnable ? 1 : 0);
    store.setInt(section, "audioChannel", audioChannel);
    // A code of -1 is written as it stands, but the next load treats it like a missing key.
    store.setInt(section, "size", size);
    store.setInt(section, "quality", quality);
    store.setInt(section, "fps", fps);
    store.setInt(section, "preAlarm", preAlarm);
    store.setInt(section, "postAlarm", postAlarm);
}

const char* CameraBase::sizeText() const {
    return DVR::sizeText(size);
}
const char* CameraBase::qualityText() const {
    return DVR::qualityText(quality);
}
const char* CameraBase::frameRateText() const {
    return DVR::frameRateText(fps);
}
const char* CameraBase::preAlarmText() const {
    return DVR::preAlarmText(preAlarm);
}
const char* CameraBase::postAlarmText() const {
    return DVR::postAlarmText(postAlarm);
}

}  // namespace DVR
