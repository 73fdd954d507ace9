#pragma once

#include <cstdint>

namespace media {

// Frame type bits of a frame header.
constexpr uint8_t kFrameKey = 0x01;    // key (I) frame
constexpr uint8_t kFrameP = 0x02;      // P frame
constexpr uint8_t kFrameAudio = 0x10;  // the payload ends with audio blocks

// Event bits of a frame or GOP header.
constexpr uint16_t kEventMotion = 0x0001;
constexpr uint16_t kEventAlarmInput = 0x0002;
constexpr uint16_t kEventVideoLoss = 0x0004;
constexpr uint16_t kEventPanic = 0x0008;
constexpr uint16_t kEventNoCaption = 0x1000;  // suppress the event caption

// Payload codings (the `codec` field).
constexpr uint16_t kCodingH264 = 0;       // H.264 Annex B with an 8-byte prefix
constexpr uint16_t kCodingUnshown = 1;    // accepted, not displayed
constexpr uint16_t kCodingH264Audio = 2;  // as 0; sound is IMA ADPCM on models 1 to 3
constexpr uint16_t kCodingJpeg = 4;       // JPEG scan data behind a 64-byte picture header
constexpr uint16_t kCodingH264Slice = 5;  // H.264 slices behind a 64-byte picture header

struct FrameSize {
    int width = 0;
    int height = 0;
};

// Picture size named by a resolution code; 0 x 0 for an unknown code.
constexpr FrameSize frameSize(int res) {
    switch (res) {
        case 0:
            return {704, 480};
        case 1:
            return {704, 240};
        case 2:
            return {352, 240};
        case 10:
            return {704, 576};
        case 11:
            return {704, 288};
        case 12:
            return {352, 288};
        default:
            return {0, 0};
    }
}

// The frame interval assumed where none is known: 33 ms for NTSC codes, 40 ms
// for PAL codes (above 9).
constexpr int frameIntervalMs(int res) {
    return res > 9 ? 40 : 33;
}

// Frames per second named by a frame-rate code, times 10 000 (exact for every
// code: 1.5625 fps is 15 625); 0 for an unknown code.
constexpr int framesPerSecondX10000(int ips) {
    switch (ips) {
        case 0:
            return 300000;
        case 1:
            return 150000;
        case 2:
            return 75000;
        case 3:
            return 37500;
        case 4:
            return 18750;
        case 20:
            return 250000;
        case 21:
            return 125000;
        case 22:
            return 62500;
        case 23:
            return 31250;
        case 24:
            return 15625;
        default:
            return 0;
    }
}

constexpr double framesPerSecond(int ips) {
    return framesPerSecondX10000(ips) / 10000.0;
}

}  // namespace media
