/*
 * Builds an H.264 sequence parameter set and a picture parameter set in one bit stream, then
 * copies the bytes out. The two writers emit fields in the order of the standard's syntax; as the
 * fields carry no tag or length, moving one changes the meaning of those after it. Each set ends
 * byte-aligned, so the start code of the second begins on a byte boundary.
 */
#include "media/CH264StreamHeaderManager.h"

#include <cstdlib>

namespace {

// How many times `v` can be halved before it reaches 0, at most 16.
int halvings(uint32_t v) {
    int i = 0;
    while (v > 0 && i < 16) {
        v >>= 1;
        ++i;
    }
    return i;
}

constexpr uint32_t kStartCode = 0x00000001;
constexpr int kProfileBaseline = 66;
constexpr int kLevel30 = 30;

}  // namespace

void CH264StreamHeaderManager::ue(uint32_t v) {
    // `i` is the number of leading zeros: the code is v + 1 written in 2i + 1 bits. For v = 5, 6 /
    // 2 = 3 can be halved twice, giving the 5 bits 00110. Values up to 65534 fit, in at most 31
    // bits.
    int i = halvings((v + 1) / 2);
    bits_.write(2 * i + 1, v + 1);
}

void CH264StreamHeaderManager::se(int32_t v) {
    uint32_t magnitude = uint32_t(std::abs(v));
    uint32_t m = 2 * magnitude;
    int i = halvings(magnitude);
    // A positive v is coded as 2v, any other as 2|v| + 1: 2 becomes 00100, 0 becomes 1 and -1
    // becomes 011.
    bits_.write(2 * i + 1, v <= 0 ? m + 1 : m);
}

void CH264StreamHeaderManager::writeSequenceParameterSet(int width, int height) {
    bits_.write(32, kStartCode);
    bits_.write(8, 0x67);  // reference priority 3, type 7
    bits_.write(8, kProfileBaseline);
    bits_.write(4, 0);  // constraint flags
    bits_.write(4, 0);  // reserved
    bits_.write(8, kLevel30);
    ue(0);              // seq_parameter_set_id
    ue(5);              // log2_max_frame_num_minus4
    ue(0);              // pic_order_cnt_type
    ue(6);              // log2_max_pic_order_cnt_lsb_minus4
    ue(1);              // max_num_ref_frames
    bits_.write(1, 0);  // gaps_in_frame_num_value_allowed_flag
    // Sizes are counted in macroblocks less one: 704 x 480 gives 43 and 29.
    ue(uint32_t(width / 16 - 1));
    ue(uint32_t(height / 16 - 1));
    bits_.write(1, 1);  // frame_mbs_only_flag
    bits_.write(1, 1);  // direct_8x8_inference_flag
    bits_.write(1, 0);  // frame_cropping_flag
    bits_.write(1, 0);  // vui_parameters_present_flag
    bits_.trailingBits();
}

void CH264StreamHeaderManager::writePictureParameterSet() {
    bits_.write(32, kStartCode);
    bits_.write(8, 0x68);  // reference priority 3, type 8
    ue(0);                 // pic_parameter_set_id
    // Must equal the id written in the sequence set, which this set refers to.
    ue(0);                 // seq_parameter_set_id
    bits_.write(1, 0);     // entropy_coding_mode_flag: CAVLC
    bits_.write(1, 0);     // bottom_field_pic_order_in_frame_present_flag
    ue(0);                 // num_slice_groups_minus1
    ue(0);                 // num_ref_idx_l0_default_active_minus1
    ue(0);                 // num_ref_idx_l1_default_active_minus1
    bits_.write(1, 0);     // weighted_pred_flag
    bits_.write(2, 0);     // weighted_bipred_idc
    se(0);                 // pic_init_qp_minus26
    se(0);                 // pic_init_qs_minus26
    se(2);                 // chroma_qp_index_offset
    bits_.write(1, 0);     // deblocking_filter_control_present_flag
    bits_.write(1, 1);     // constrained_intra_pred_flag
    bits_.write(1, 0);     // redundant_pic_cnt_present_flag
    bits_.trailingBits();
}

int CH264StreamHeaderManager::build(int width, int height, uint8_t* out, size_t capacity) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || width % 16 || height % 16 ||
        !out)
        return -1;
    // Drops bits left by an earlier call or by direct use of ue and se, and clears a latched
    // overflow.
    bits_.reset();
    writeSequenceParameterSet(width, height);
    writePictureParameterSet();
    return bits_.finish(out, capacity);
}
