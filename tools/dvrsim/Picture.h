#pragma once

#include <cstdint>
#include <vector>

namespace dvrsim {

// A YUV 4:2:0 picture (full-range planes, width and height even).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;

    void allocate(int w, int h);
};

// Draws the test picture of a channel (0-based): a background colour of its
// own, "CH" and the channel number (1-based) drawn large, and a bright block
// that crosses the picture and comes back over `frames` frames (frame
// 0..frames-1), so that the loop runs without a jump.
void drawChannelPicture(Picture* picture, int channel, int frame, int frames);

}  // namespace dvrsim
