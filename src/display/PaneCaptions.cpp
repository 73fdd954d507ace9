/*
 * Turns a frame's event bits and time into caption text and colour.
 */
#include "display/PaneCaptions.h"

#include "media/CodeTables.h"

namespace display {

EventCaption eventCaption(uint16_t event) {
    EventCaption c{"Normal", 255, 0, 0};
    if (event & media::kEventMotion) c = {"Motion", 0, 0, 255};
    if (event & media::kEventAlarmInput) c = {"AlarmIn", 255, 255, 0};
    // Tested separately because the alarm line above has already replaced the motion caption when
    // both bits are set.
    if ((event & media::kEventMotion) && (event & media::kEventAlarmInput))
        c = {"Arm+Mot", 0, 255, 0};
    if (event & media::kEventVideoLoss) c = {"VLoss", 0, 255, 255};
    if (event & media::kEventPanic) c = {"Panic", 255, 0, 255};
    if (event & media::kEventNoCaption) c.text.clear();
    return c;
}

// The 19 characters kept are the date (10), a space and the time (8).
std::string captionTime(const Zu::DateTime& time) {
    // One break-down of the time: "YYYY-MM-DD hh:mm:ss.mmm\n" without the
    // milliseconds.
    return time.toText(false).substr(0, 19);
}

}  // namespace display
