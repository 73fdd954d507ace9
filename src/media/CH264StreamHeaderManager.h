#pragma once

#include <cstddef>
#include <cstdint>

#include "media/CH264BitStream.h"

// Writes the H.264 sequence and picture parameter sets that slice data of
// coding 5 is sent without: Baseline profile, level 3.0, CAVLC, one reference
// frame, constrained intra prediction, chroma QP offset 2, for a picture of a
// given size (multiples of 16). Each set starts with a 4-byte start code; for
// 704 x 480 and 704 x 576 the two are 22 bytes together, for 352 x 240,
// 704 x 240 and 352 x 288 21 bytes.
class CH264StreamHeaderManager {
  public:
    // Room the caller provides for `build`.
    static constexpr size_t kMaxLength = 64;

    CH264StreamHeaderManager() = default;
    virtual ~CH264StreamHeaderManager() = default;

    // Writes both sets to `out` (room for `capacity` bytes) and returns their
    // length; -1 for a size that is not a positive multiple of 16 up to
    // 4096 x 4096 or when `out` is too small.
    int build(int width, int height, uint8_t* out, size_t capacity);

    // Exp-Golomb codes, as the parameter sets use them.
    void ue(uint32_t v);
    void se(int32_t v);

    CH264BitStream& bitStream() { return bits_; }

  private:
    void writeSequenceParameterSet(int width, int height);
    void writePictureParameterSet();

    CH264BitStream bits_;
};
