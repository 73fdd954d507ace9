#pragma once

#include <cstddef>
#include <cstdint>

// The JPEG header that coding-4 scan data is sent without: start of image,
// the two quantisation tables of the chosen quality, the four standard Huffman
// tables, a baseline three-component 4:2:0 frame header and the scan header.
// Offsets of the 593 bytes: 0 SOI, 2 DQT x 2, 140 DHT, 560 SOF0 (height at
// 565, width at 567, big-endian), 579 SOS.
class CJpegHeader {
  public:
    static constexpr size_t kSize = 593;
    static constexpr size_t kSofOffset = 560;

    // Writes the header for a picture of `width` x `height` (1..65535) and a
    // recorder quality code (1..4; the index is (code - 1) & 3). False when
    // the size is out of range.
    static bool build(int width, int height, int qualityCode, uint8_t out[kSize]);

    // The luminance (table 0) or chrominance (table 1) quantisation table of
    // a quality index 0..3 in zig-zag order: the example tables of the JPEG
    // standard scaled by 1/2, 1, 2 or 3 (rounded, halves up, at most 255).
    static const uint8_t* quantTable(int qualityIndex, int table);
};
