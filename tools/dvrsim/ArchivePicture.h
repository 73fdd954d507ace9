#pragma once

#include <cstdint>

#include "dvrsim/Picture.h"

namespace dvrsim {

// The picture of a recorded frame: a still background of the channel's own
// colour, "CH" and the 1-based channel number, the recording's local date
// ("YYYY-MM-DD") and time with the frame's index in its second
// ("HH:MM:SS.ff"), and a machine-readable stamp along the bottom.
//
// The stamp: 40 blocks of w = width / 44 pixels (at least 4) by h = max(8,
// height / 30) pixels, the first at x = (width - 40 w) / 2, all at y =
// height - 2 h; block i is bright (luma 235) when bit 39 - i of
// (seconds << 8 | frameIndex) is set, else dark (luma 16). `seconds` is the
// recorded second as the C time count (low 32 bits).
struct ArchiveStamp {
    static constexpr int kBits = 40;
    static int blockWidth(int width) { return width / 44 < 4 ? 4 : width / 44; }
    static int blockHeight(int height) { return height / 30 < 8 ? 8 : height / 30; }
    static int left(int width) { return (width - kBits * blockWidth(width)) / 2; }
    static int top(int height) { return height - 2 * blockHeight(height); }
};

void drawArchivePicture(Picture* picture, int channel, int64_t second, int frameIndex);

}  // namespace dvrsim
