/*
 * Paints one recorded frame from its channel, second and frame index, in layers that rely on their
 * order: the background covers the whole picture, the texts go over it, and the stamp band comes
 * last so that nothing overlaps the bits.
 */
#include "dvrsim/ArchivePicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace dvrsim {

void drawArchivePicture(Picture* p, int channel, int64_t second, int frameIndex) {
    static const uint8_t kU[8] = {90, 160, 200, 110, 60, 150, 128, 185};
    static const uint8_t kV[8] = {170, 200, 120, 70, 110, 60, 190, 150};
    const uint8_t bgY = uint8_t(60 + 14 * (channel % 4));
    // Channels 0 and 8 share luma and U, but V takes entries 0 and 12 % 8 = 4, so their colours
    // still differ.
    fillRect(p, 0, 0, p->width, p->height, bgY, kU[channel % 8], kV[(channel / 2 + channel) % 8]);

    char text[40];
    snprintf(text, sizeof text, "CH%d", channel + 1);
    const int big = std::max(3, p->height / 30);
    drawText(p, text, big * 2, big * 2, big, 235);

    const time_t t = time_t(second);
    struct tm local {};
    localtime_r(&t, &local);
    snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday);
    // Characters advance 6 pixels per scale step. At width 352 this gives 352 / 64 / 2 = 2, a date
    // 120 pixels wide.
    const int dateScale = std::max(2, p->width / (6 * 10 + 4) / 2);
    const int dateWidth = int(std::strlen(text)) * 6 * dateScale;
    const int dateY = p->height * 2 / 5;
    drawText(p, text, (p->width - dateWidth) / 2, dateY, dateScale, 235);

    snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", local.tm_hour, local.tm_min, local.tm_sec,
             frameIndex % 100);
    const int timeScale = std::max(2, p->width / (6 * 11 + 4));
    const int timeWidth = int(std::strlen(text)) * 6 * timeScale;
    drawText(p, text, (p->width - timeWidth) / 2, dateY + 9 * dateScale, timeScale, 235);

    // The stamp, on a dark band.
    const int w = ArchiveStamp::blockWidth(p->width);
    const int h = ArchiveStamp::blockHeight(p->height);
    const int x0 = ArchiveStamp::left(p->width);
    const int y0 = ArchiveStamp::top(p->height);
    fillRect(p, 0, y0 - h / 2, p->width, 2 * h, 16, 128, 128);
    // Second 1, frame 2 gives 0x102: bits 8 and 1, so blocks 31 and 38 are bright. The cast to 32
    // bits keeps the value within 40.
    const uint64_t value = (uint64_t(uint32_t(second)) << 8) | uint8_t(frameIndex);
    for (int i = 0; i < ArchiveStamp::kBits; ++i)
        if (value >> (ArchiveStamp::kBits - 1 - i) & 1)
            fillRect(p, x0 + i * w, y0, w, h, 235, 128, 128);
}

}  // namespace dvrsim
