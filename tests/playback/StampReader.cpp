/*
 * Samples the centre pixel of each stamp block from left to right and shifts its bright or dark
 * bit into one number, which then splits into seconds and frame index.
 */
#include "StampReader.h"

namespace pbtest {

bool readStamp(const uint8_t* pixels, int width, int height, int pitch, int bitsPerPixel,
               uint32_t* seconds, int* frame) {
    const int w = width / 44 < 4 ? 4 : width / 44;
    const int h = height / 30 < 8 ? 8 : height / 30;
    const int left = (width - 40 * w) / 2;
    const int top = height - 2 * h;
    if (!pixels || left < 0 || top < 0 || width <= 0) return false;
    const int bytes = bitsPerPixel / 8;
    uint64_t value = 0;
    for (int i = 0; i < 40; ++i) {
        const int x = left + i * w + w / 2;
        const int y = top + h / 2;
        const uint8_t* p = pixels + y * pitch + x * bytes;
        // Blue and red weigh the same and green double, so the result stays within 0 to 255.
        const int luma = (p[0] + 2 * p[1] + p[2]) / 4;
        value = value << 1 | (luma > 128 ? 1u : 0u);
    }
    *seconds = uint32_t(value >> 8);
    *frame = int(value & 0xFF);
    return true;
}

}  // namespace pbtest
