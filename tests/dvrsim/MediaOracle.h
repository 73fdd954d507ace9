#pragma once

// Outside decoders used as oracles for the simulator's media: libavcodec,
// the ffmpeg and ffprobe commands, and the coding-4 JPEG header written from
// the payload-layout recipe.

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

struct Gray {
    int width = 0;
    int height = 0;
    std::vector<Bytes> frames;  // luma planes, width x height each
};

// Decodes access units (one per packet) with libavcodec's H.264 decoder.
bool decodeH264(const std::vector<Bytes>& accessUnits, Gray* out, std::string* error);

// Runs ffprobe on a file: the first video stream's width, height and the
// number of frames it reads.
bool probeVideo(const std::string& path, int* width, int* height, int* frames, std::string* error);
// Decodes a file with the ffmpeg command to 8-bit grey frames.
bool ffmpegGray(const std::string& path, int width, int height, Gray* out, std::string* error);

// The 593-byte JPEG header that rebuilds a coding-4 stream: start of image,
// the standard example quantisation tables scaled by 1/2, 1, 2 or 3 (quality
// code 1..4), the four standard Huffman tables, a baseline start of frame
// (4:2:0, tables 0/1/1) and the start of scan.
Bytes jpegHeader(int height16, int width16, int qualityCode);

double meanAbsDiff(const Bytes& a, const Bytes& b);

// The frequency in 100..4000 Hz (10 Hz steps) with the most energy.
double dominantFrequency(const std::vector<int16_t>& samples, int rate);

}  // namespace simtest
