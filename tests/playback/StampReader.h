#pragma once

#include <cstdint>

namespace pbtest {

// Reads the time stamp that the simulator's archive pictures carry along
// their bottom: 40 blocks of width / 44 (at least 4) by max(8, height / 30)
// pixels from x = (width - 40 w) / 2 at y = height - 2 h, block i bright when
// bit 39 - i of (seconds << 8 | frame index) is set. `pixels` are rows of
// 24-bit BGR or 32-bit BGRA, `pitch` bytes apart. False when the picture is
// too small to hold the stamp.
bool readStamp(const uint8_t* pixels, int width, int height, int pitch, int bitsPerPixel,
               uint32_t* seconds, int* frame);

}  // namespace pbtest
