#pragma once

#include <cstdint>
#include <vector>

namespace dvrsim {

// The sequence and picture parameter sets that the client writes in front of
// every coding-5 key frame (each with a 4-byte start code): Baseline, level
// 3.0, frame numbers of 9 bits, picture order count type 0 with 10-bit counts,
// one reference frame, CAVLC, chroma QP offset 2, constrained intra
// prediction, no deblocking control in the slices. Coding-5 slices must
// decode with exactly these sets.
std::vector<uint8_t> clientParameterSets(int width, int height);

// The fields of those sets that shape a slice header.
constexpr int kClientLog2MaxFrameNum = 9;
constexpr int kClientLog2MaxPocLsb = 10;
constexpr int kClientChromaQpOffset = 2;

}  // namespace dvrsim
