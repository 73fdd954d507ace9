#pragma once

// Test media made at test time: H.264 streams from the ffmpeg command,
// reference decodes by the ffmpeg command, JPEG pictures from libjpeg-turbo,
// coding-5 slices written here (lossless I_PCM and skipped macroblocks), and
// recorder payloads of every coding around them.

#include <cstdint>
#include <string>
#include <vector>

#include "media/CDataHdr.h"

namespace video_test {

using Bytes = std::vector<uint8_t>;

// Runs the ffmpeg command with the arguments (after "-hide_banner -loglevel
// error -y"); false, with the command's error text added to the test's
// failures, when it fails.
bool runFfmpeg(const std::vector<std::string>& args);

// An Annex B H.264 stream of `frames` test-pattern pictures from libx264:
// Baseline, no B frames, a key frame every `gop` frames. Written to `path`.
Bytes makeH264Stream(const std::string& path, int width, int height, int frames, int gop = 10);

// The access units of an Annex B stream, each with the parameter sets and
// other units in front of its picture.
std::vector<Bytes> splitAccessUnits(const Bytes& stream);

// The ffmpeg command's decode of an Annex B file into raw pictures of
// `pixFmt` (bgr24 or bgra), every decoded picture in order; `scale` ("704:480")
// scales with the bilinear scaler when given.
Bytes ffmpegDecode(const std::string& path, const std::string& outPath, const std::string& pixFmt,
                   const std::string& scale = "");

// Peak signal-to-noise ratio of two 8-bit pictures in dB; 99 for equal ones.
double psnr(const uint8_t* a, const uint8_t* b, size_t n);

// A frame header for a payload of `size` bytes.
CDataHdr frameHeader(uint8_t ch, uint8_t type, uint8_t res, uint32_t size, uint16_t codec);

// Coding 0/2 payload: an 8-byte prefix whose byte 0 holds `audioBlocks`, the
// access unit, then `audioBlocks` x 1024 bytes of `audioFill`.
Bytes recorderPayload(const Bytes& accessUnit, int audioBlocks, uint8_t audioFill = 0xA5);

// A picture in YUV 4:2:0 planes.
struct YuvPicture {
    int width = 0;
    int height = 0;
    Bytes y, u, v;
};
// A pattern that differs with `seed`; every sample in 16..235.
YuvPicture patternPicture(int width, int height, int seed);

// Coding-5 slice data (Annex B, 4-byte start code, no parameter sets) that
// fits the parameter sets the client writes: an IDR picture of I_PCM
// macroblocks holding `picture` exactly, or a P picture that skips every
// macroblock but `changedMb`, which it takes from `picture` as I_PCM.
Bytes pcmIdrSlice(const YuvPicture& picture);
Bytes pcmPSlice(const YuvPicture& picture, int frameNum, int changedMb);

// Coding-5 payload: the 64-byte picture header carrying L = slice length,
// the slice data in its padded area, then `audioBytes` of `audioFill`.
Bytes slicePayload(const Bytes& slice, size_t audioBytes, uint8_t audioFill = 0x5A);

// A baseline 4:2:0 JPEG of a BGR picture with the standard Huffman tables.
Bytes compressJpeg(const uint8_t* bgr, int width, int height, int quality);
// The entropy-coded data of a JPEG: everything after its scan header.
Bytes jpegScanData(const Bytes& jpeg);
// Coding-4 payload: a 64-byte picture header (height / 16 in byte 4, width /
// 16 in byte 5, quality code in byte 48), then the scan data.
Bytes jpegPayload(const Bytes& scan, int width, int height, int qualityCode);

}  // namespace video_test
