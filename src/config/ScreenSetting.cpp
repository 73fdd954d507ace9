/*
 * Moves the display options through one field table that serves both directions; load then checks
 * the sequence duration, the one value here with a range.
 */
#include "ScreenSetting.h"

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "SCREEN";

using S = ScreenSetting;

constexpr IntField<S> kInts[] = {
    {"showCameraName", &S::showCameraName, 0},
    {"showRecordMode", &S::showRecordMode, 0},
    {"showAudioRecIcon", &S::showAudioRecIcon, 0},
    {"statusBarAutoHide", &S::statusBarAutoHide, 0},
    {"statusBarDuration", &S::statusBarDuration, 0},
    {"showMotionBlock", &S::showMotionBlock, 0},
    {"sequenceCheck", &S::sequenceCheck, 0},
    {"sequenceDuration", &S::sequenceDuration, 0},
};

}  // namespace

void ScreenSetting::load(const Zu::IniFile& store) {
    loadFields(store, kSection, *this, kInts);
    // Runs after the table pass, which would otherwise overwrite the correction. A missing
    // duration reads as 0 and ends here too; 60 is kept along with its check flag, 61 is not.
    if (sequenceDuration <= 0 || sequenceDuration > kMaxSequenceDuration) {
        sequenceDuration = kDefaultSequenceDuration;
        sequenceCheck = 0;
    }
}

void ScreenSetting::save(Zu::IniFile& store) const {
    saveFields(store, kSection, *this, kInts);
}

}  // namespace DVR
