/*
 * Moves the keypad's serial settings between the struct and one fixed section; load replaces
 * missing or zero values with working ones, while save writes the fields as they stand.
 */
#include "KeypadSetting.h"

#include "FieldTable.h"

namespace DVR {

namespace {
constexpr const char* kSection = "KEYPAD";
}  // namespace

void KeypadSetting::load(const Zu::IniFile& store) {
    model = textOr(store, kSection, "model", "None");
    const int id = store.getInt(kSection, "dvrId", 0);
    // The limit is tested on the full int before it is narrowed to 16 bits: 255 stays, 256 becomes
    // 0.
    dvrId = static_cast<int16_t>(id > kMaxDvrId ? 0 : id);
    baudrate = store.getInt(kSection, "baudrate", 0);
    // A missing key and a stored 0 both arrive as 0, so one test covers both.
    if (baudrate == 0) baudrate = 9600;
    databit = static_cast<int16_t>(store.getInt(kSection, "databit", 0));
    if (databit == 0) databit = 8;
    paritybit = textOr(store, kSection, "paritybit", "None");
    stopbit = textOr(store, kSection, "stopbit", "1");
}

void KeypadSetting::save(Zu::IniFile& store) const {
    store.setString(kSection, "model", model);
    store.setInt(kSection, "dvrId", dvrId);
    store.setInt(kSection, "baudrate", baudrate);
    store.setInt(kSection, "databit", databit);
    store.setString(kSection, "paritybit", paritybit);
    store.setString(kSection, "stopbit", stopbit);
}

}  // namespace DVR
