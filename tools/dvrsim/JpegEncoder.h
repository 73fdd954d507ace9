#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvrsim/Picture.h"

namespace dvrsim {

// The percentage by which a JPEG quality code 1..4 scales the standard
// example quantisation tables: 50, 100, 200, 300.
int jpegTableScale(int qualityCode);

// Codes the picture as a baseline JPEG with libjpeg-turbo: the standard
// (Annex K) quantisation tables scaled for the quality code, the standard
// Huffman tables, 4:2:0 sampling, no restart intervals. *scan receives what
// follows the start-of-scan segment, end-of-image marker included: the part a
// recorder sends as coding-4 scan data.
bool encodeJpegScan(const Picture& picture, int qualityCode, std::vector<uint8_t>* scan,
                    std::string* error);

}  // namespace dvrsim
