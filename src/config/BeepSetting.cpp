/*
 * Loads and saves the beep settings: a field table drives the plain integers in both directions,
 * and the event flag lists go through shared helpers.
 */
#include "BeepSetting.h"

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "BEEP";

using B = BeepSetting;

// Load and save share this table, so a key added here is covered by both.
constexpr IntField<B> kInts[] = {
    {"duration", &B::duration, 0},
    {"powerUp", &B::powerUp, 0},
    {"hdd", &B::hdd, 0},
};

}  // namespace

void BeepSetting::load(const Zu::IniFile& store) {
    loadFields(store, kSection, *this, kInts);
    readEventFlags(store, kSection, alarmIn, motion, videoLoss);
}

void BeepSetting::save(Zu::IniFile& store) const {
    saveFields(store, kSection, *this, kInts);
    writeEventFlags(store, kSection, alarmIn, motion, videoLoss);
}

}  // namespace DVR
