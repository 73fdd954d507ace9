#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvrsim/BitStream.h"

namespace dvrsim {

// Turns the slices of an H.264 encoder into coding-5 slices: slices that
// decode under the parameter sets the client builds itself
// (clientParameterSets). The macroblock data is kept bit for bit; only the
// slice header is written again for the client's frame-number and
// picture-order-count sizes and its initial QP. The encoder must already have
// coded what the client's sets fix (CAVLC, one reference frame, chroma QP
// offset 2, constrained intra prediction, default deblocking); setEncoderSets
// checks that.
class SliceRewriter {
  public:
    // The encoder's own sequence and picture parameter sets. False with a
    // reason when its stream cannot be carried by the client's sets.
    bool setEncoderSets(const NalUnit& sps, const NalUnit& pps, int width, int height,
                        std::string* error);
    // Appends the rewritten slice, with a 4-byte start code, to *out. Slices
    // must come in decoding order.
    bool rewrite(const NalUnit& slice, std::vector<uint8_t>* out, std::string* error);

  private:
    // The encoder's sequence parameter set.
    int log2MaxFrameNum_ = 4;
    int pocType_ = 0;
    int log2MaxPocLsb_ = 4;
    bool deltaPicOrderAlwaysZero_ = false;
    // The encoder's picture parameter set.
    int picInitQp_ = 26;
    int defaultRefsL0_ = 1;
    bool bottomFieldPicOrder_ = false;
    bool deblockingControl_ = false;
    bool redundantPicCount_ = false;
    bool ready_ = false;
    // The picture being rewritten, in the client's numbering.
    uint32_t frameNum_ = 0;
    uint32_t prevRefFrameNum_ = 0;
    uint32_t picturesSinceIdr_ = 0;
};

}  // namespace dvrsim
