#pragma once

#include <cstdint>

#include "foundation/DateTime.h"

namespace media {

// What a pane knows of the last frame it presented.
struct FrameInfo {
    int channel = -1;
    int width = 352;  // a new pane starts at 352 x 240
    int height = 240;
    uint16_t event = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    Zu::DateTime time;
    int ips = 0;

    bool operator==(const FrameInfo&) const = default;
};

}  // namespace media
