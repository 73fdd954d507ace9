#include "dvrsim/Picture.h"

#include <algorithm>
#include <cstring>

namespace dvrsim {

namespace {

// 5x7 glyphs, one byte per row, bit 4 the leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

const uint8_t* glyphRows(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

}  // namespace

void fillRect(Picture* p, int x0, int y0, int w, int h, uint8_t y, uint8_t u, uint8_t v) {
    const int x1 = std::min(p->width, x0 + w);
    const int y1 = std::min(p->height, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int row = y0; row < y1; ++row)
        std::memset(&p->y[size_t(row) * size_t(p->width) + size_t(x0)], y,
                    size_t(std::max(0, x1 - x0)));
    const int cw = p->width / 2;
    for (int row = y0 / 2; row < (y1 + 1) / 2; ++row) {
        for (int col = x0 / 2; col < (x1 + 1) / 2; ++col) {
            p->u[size_t(row) * size_t(cw) + size_t(col)] = u;
            p->v[size_t(row) * size_t(cw) + size_t(col)] = v;
        }
    }
}

// Draws text with cells of `scale` pixels; returns the width drawn.
int drawText(Picture* p, const char* text, int x, int y, int scale, uint8_t luma) {
    int cursor = x;
    for (const char* c = text; *c; ++c) {
        const uint8_t* rows = glyphRows(*c);
        if (rows) {
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (rows[r] & (0x10 >> col))
                        fillRect(p, cursor + col * scale, y + r * scale, scale, scale, luma, 128,
                                 128);
        }
        cursor += 6 * scale;
    }
    return cursor - x;
}

void Picture::allocate(int w, int h) {
    width = w;
    height = h;
    y.assign(size_t(w) * size_t(h), 16);
    u.assign(size_t(w / 2) * size_t(h / 2), 128);
    v.assign(size_t(w / 2) * size_t(h / 2), 128);
}

void drawChannelPicture(Picture* p, int channel, int frame, int frames) {
    // A background of its own per channel: hue around the colour circle,
    // brightness in four steps.
    static const uint8_t kU[8] = {90, 160, 200, 110, 60, 150, 128, 185};
    static const uint8_t kV[8] = {170, 200, 120, 70, 110, 60, 190, 150};
    const uint8_t bgY = uint8_t(50 + 14 * (channel % 4));
    fillRect(p, 0, 0, p->width, p->height, bgY, kU[channel % 8], kV[(channel / 2 + channel) % 8]);
    // A diagonal wave drifts over the background, as a camera's picture
    // changes everywhere a little from frame to frame; it moves a whole
    // number of periods per loop.
    constexpr int kPeriod = 32;
    static const int8_t kWave[kPeriod] = {0,   4,   8,   11,  14,  16,  17, 18,  18,  17,  16,
                                          14,  11,  8,   4,   0,   -4,  -8, -11, -14, -16, -17,
                                          -18, -18, -17, -16, -14, -11, -8, -4,  0,   0};
    const int cycles = std::max(1, frames / 16);
    const int phase = frames > 0 ? (frame % frames) * cycles * kPeriod / frames : 0;
    for (int row = 0; row < p->height; ++row) {
        uint8_t* line = &p->y[size_t(row) * size_t(p->width)];
        for (int col = 0; col < p->width; ++col)
            line[col] = uint8_t(bgY + kWave[(col + row + phase) % kPeriod]);
    }

    // "CH" small at the top left, the channel number large in the middle.
    const int small = std::max(2, p->height / 60);
    drawText(p, "CH", small * 2, small * 2, small, 235);
    char number[4];
    const int n = channel + 1;
    if (n >= 10) {
        number[0] = char('0' + n / 10);
        number[1] = char('0' + n % 10);
        number[2] = 0;
    } else {
        number[0] = char('0' + n);
        number[1] = 0;
    }
    const int big = std::max(4, p->height / 12);
    const int textWidth = int(std::strlen(number)) * 6 * big - big;
    drawText(p, number, (p->width - textWidth) / 2, (p->height - 7 * big) / 2 - big, big, 235);

    // The moving block along the bottom.
    const int block = std::max(8, p->height / 10);
    const int span = p->width - block;
    // Out and back once per loop, so the loop has no jump.
    const int f = frames > 0 ? frame % frames : 0;
    const int twice = 2 * f <= frames ? 2 * f : 2 * (frames - f);
    const int x = frames > 0 ? span * twice / frames : 0;
    fillRect(p, x, p->height - block - block / 2, block, block, 220, 90, 200);
}

}  // namespace dvrsim
