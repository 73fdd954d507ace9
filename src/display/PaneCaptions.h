#pragma once

#include <cstdint>
#include <string>

#include "foundation/DateTime.h"

namespace display {

// The event caption of a frame: its text (empty: none is drawn) and colour.
struct EventCaption {
    std::string text;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const EventCaption&) const = default;
};

// The caption for a frame's event bits. Each later rule overrides the
// earlier: "Normal" in red; motion "Motion" in blue; alarm input "AlarmIn"
// in yellow; both "Arm+Mot" in green; video loss "VLoss" in cyan; panic
// "Panic" in magenta; bit 0x1000 suppresses the text (the colour stays).
EventCaption eventCaption(uint16_t event);

// A frame's time in the PC's local time as the pane shows it:
// "YYYY-MM-DD hh:mm:ss".
std::string captionTime(const Zu::DateTime& time);

}  // namespace display
