/*
 * Moves the disk settings between struct and section through one table, without correcting values
 * in either direction.
 */
#include "StorageSetting.h"

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "Storage";

using S = StorageSetting;

// The fallbacks differ from the struct's initial values: without their keys, useEarlyWarning and
// earlyWarning load as 0, not as 1 and 5.
constexpr IntField<S> kInts[] = {
    {"recordDurationMode", &S::recordDurationMode, 0},
    {"recordDuration", &S::recordDuration, 0},
    {"writeMode", &S::writeMode, 0},
    {"useEarlyWarning", &S::useEarlyWarning, 0},
    {"earlyWarning", &S::earlyWarning, 0},
};

}  // namespace

void StorageSetting::load(const Zu::IniFile& store) {
    loadFields(store, kSection, *this, kInts);
}

void StorageSetting::save(Zu::IniFile& store) const {
    saveFields(store, kSection, *this, kInts);
}

}  // namespace DVR
