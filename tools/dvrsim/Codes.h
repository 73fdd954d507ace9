#pragma once

#include <cstdint>

// The recorder's code tables: picture sizes by resolution code, frame rates by
// frame-rate code, and what each model has (cameras, alarm inputs and outputs).
namespace dvrsim {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// 704x480, 704x240, 352x240 (codes 0..2) and 704x576, 704x288, 352x288
// (codes 10..12); 0x0 for any other code.
PictureSize pictureSize(int resolutionCode);
bool isResolutionCode(int code);

// Frames per second of a frame-rate code: 0..4 are 30, 15, 7.5, 3.75, 1.875;
// 20..24 are 25, 12.5, 6.25, 3.125, 1.5625. 0 for any other code.
double framesPerSecond(int frameRateCode);
bool isFrameRateCode(int code);

bool isModelCode(int model);  // 1..9
int cameraCount(int model);   // 4, 8 or 16
int alarmInCount(int model);
int alarmOutCount(int model);
// Models 1 to 3 carry IMA ADPCM sound in their frames, 4 to 9 G.726.
bool usesImaAudio(int model);

// Frame type bits of a live frame.
constexpr uint8_t kFrameKey = 0x01;
constexpr uint8_t kFrameP = 0x02;
constexpr uint8_t kFrameAudio = 0x10;

// Event bits of a live frame and of a camera event notice.
constexpr uint16_t kEventMotion = 0x0001;
constexpr uint16_t kEventAlarmInput = 0x0002;
constexpr uint16_t kEventVideoLoss = 0x0004;
constexpr uint16_t kEventPanic = 0x0008;

// Payload codings.
enum class Coding : uint16_t {
    H264 = 0,       // 8-byte prefix, then H.264 Annex B with parameter sets before key frames
    H264Alt = 2,    // the same layout
    Jpeg = 4,       // 64-byte picture header, then JPEG scan data
    H264Slice = 5,  // 64-byte picture header, then slices without parameter sets
};
bool isCoding(int value);

}  // namespace dvrsim
