#include "dvrsim/ParameterSets.h"

#include "dvrsim/BitStream.h"

namespace dvrsim {

std::vector<uint8_t> clientParameterSets(int width, int height) {
    BitWriter w;
    // Sequence parameter set.
    w.bits(32, 1);    // start code
    w.bits(8, 0x67);  // reference priority 3, type 7
    w.bits(8, 66);    // Baseline
    w.bits(8, 0);     // four constraint flags and four reserved bits
    w.bits(8, 30);    // level 3.0
    w.ue(0);          // set id
    w.ue(kClientLog2MaxFrameNum - 4);
    w.ue(0);  // picture order count type
    w.ue(kClientLog2MaxPocLsb - 4);
    w.ue(1);       // reference frames
    w.bit(false);  // no gaps in frame numbers
    w.ue(uint32_t(width / 16 - 1));
    w.ue(uint32_t(height / 16 - 1));
    w.bit(true);   // frame macroblocks only
    w.bit(true);   // direct 8x8 inference
    w.bit(false);  // no cropping
    w.bit(false);  // no video usability information
    w.trailing();
    // Picture parameter set.
    w.bits(32, 1);
    w.bits(8, 0x68);
    w.ue(0);       // set id
    w.ue(0);       // sequence set id
    w.bit(false);  // CAVLC
    w.bit(false);  // no picture order present flag
    w.ue(0);       // one slice group
    w.ue(0);       // one reference index in list 0
    w.ue(0);       // and in list 1
    w.bit(false);  // no weighted prediction
    w.bits(2, 0);  // no weighted bi-prediction
    w.se(0);       // initial QP - 26
    w.se(0);       // initial QS - 26
    w.se(kClientChromaQpOffset);
    w.bit(false);  // no deblocking filter control
    w.bit(true);   // constrained intra prediction
    w.bit(false);  // no redundant picture count
    w.trailing();
    return w.bytes();
}

}  // namespace dvrsim
