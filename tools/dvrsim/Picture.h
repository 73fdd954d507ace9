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

// Fills a rectangle (clipped to the picture) with one colour.
void fillRect(Picture* picture, int x, int y, int width, int height, uint8_t luma, uint8_t u,
              uint8_t v);
// Draws text of the digits, "C", "H", "-", ":" and "." in 5x7 cells of
// `scale` pixels (6 cells a character); other characters leave a blank.
// Returns the width drawn.
int drawText(Picture* picture, const char* text, int x, int y, int scale, uint8_t luma);

}  // namespace dvrsim
