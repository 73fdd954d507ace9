#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// The pane's snapshot file: "BM", the file size, the pixel offset 58 (a 40-byte
// information header followed by 4 zero bytes), then the picture's rows from
// the last to the first (each padded to 4 bytes, which no recorder picture
// width needs). `pixels` holds `height` rows of
// `stride` bytes, top row first, each row starting with width × bitsPerPixel / 8
// bytes of BGR (24) or BGRX (32) pixels.
std::vector<uint8_t> encodeBmp(const uint8_t* pixels, int width, int height, int bitsPerPixel,
                               size_t stride);

// Writes the snapshot whole to a temporary file beside `path` and renames it
// over `path`. False, with no file left behind, when the name is empty, there
// is no picture (null pixels or a zero size), the depth is not 24 or 32, or a
// write fails (a symbolic link at `path` is refused, never written through;
// *why, when given, says why a write failed).
bool saveBmp(const std::string& path, const uint8_t* pixels, int width, int height,
             int bitsPerPixel, size_t stride, std::string* why = nullptr);

}  // namespace media
