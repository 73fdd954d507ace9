/*
 * Parses a slice header with the encoder's field sizes, writes it anew with the client's, and lets
 * the macroblock bits follow unchanged. setEncoderSets must succeed first: it records the sizes
 * and flags that rewrite needs to find its way through a header, and refuses streams the client's
 * sets cannot carry. rewrite keeps its picture count and frame numbers between calls, so a slice's
 * numbering depends on those before it.
 */
#include "dvrsim/SliceRewriter.h"

#include "dvrsim/ParameterSets.h"

namespace dvrsim {

namespace {

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Bits of the raw payload up to (not including) its stop bit.
size_t payloadBits(const std::vector<uint8_t>& rbsp) {
    // Zero bytes at the end are skipped; the lowest set bit of the last remaining byte is the stop
    // bit. With three bytes left and the last 0xA0 (1010 0000), trailingZeros is 5 and the result
    // is 2 * 8 + 2 = 18. An all-zero payload gives 0.
    size_t last = rbsp.size();
    while (last > 0 && rbsp[last - 1] == 0)
        --last;
    if (last == 0) return 0;
    const uint8_t b = rbsp[last - 1];
    int trailingZeros = 0;
    while (((b >> trailingZeros) & 1) == 0)
        ++trailingZeros;
    return (last - 1) * 8 + size_t(7 - trailingZeros);
}

}  // namespace

bool SliceRewriter::setEncoderSets(const NalUnit& sps, const NalUnit& pps, int width, int height,
                                   std::string* error) {
    // Cleared first, so that after a failed call rewrite refuses slices instead of using half-read
    // fields.
    ready_ = false;
    if (sps.type() != 7 || pps.type() != 8) return fail(error, "not a sequence and picture set");
    const std::vector<uint8_t> s = toRbsp(sps.data + 1, sps.size - 1);
    BitReader r(s.data(), s.size());
    const uint32_t profile = r.bits(8);
    r.bits(16);  // constraint flags, level
    r.ue();      // set id
    // Other profiles can put chroma format and scaling fields right after the set id; in these
    // three the frame-number size follows directly.
    if (profile != 66 && profile != 77 && profile != 88)
        return fail(error, "the encoder's profile is not Baseline");
    log2MaxFrameNum_ = int(r.ue()) + 4;
    pocType_ = int(r.ue());
    if (pocType_ == 0) {
        log2MaxPocLsb_ = int(r.ue()) + 4;
    } else if (pocType_ == 1) {
        deltaPicOrderAlwaysZero_ = r.bit();
        r.se();
        r.se();
        const uint32_t cycle = r.ue();
        if (cycle > 255) return fail(error, "bad picture order cycle");
        for (uint32_t i = 0; i < cycle; ++i)
            r.se();
    }
    const uint32_t refFrames = r.ue();
    r.bit();  // gaps allowed
    const uint32_t mbWidth = r.ue() + 1;
    const uint32_t mbHeight = r.ue() + 1;
    const bool frameMbsOnly = r.bit();
    if (!r.ok() || log2MaxFrameNum_ > 16 || log2MaxPocLsb_ > 16)
        return fail(error, "the encoder's sequence set cannot be read");
    if (refFrames > 1) return fail(error, "the encoder uses more than one reference frame");
    if (!frameMbsOnly) return fail(error, "the encoder codes fields");
    // Cropping is not considered: 352x288 matches 22 by 18 macroblocks, while a height that is not
    // a multiple of 16 is refused.
    if (int(mbWidth) * 16 != width || int(mbHeight) * 16 != height)
        return fail(error, "the encoder's picture size differs");

    const std::vector<uint8_t> p = toRbsp(pps.data + 1, pps.size - 1);
    BitReader q(p.data(), p.size());
    q.ue();  // set id
    q.ue();  // sequence set id
    const bool cabac = q.bit();
    bottomFieldPicOrder_ = q.bit();
    const uint32_t sliceGroups = q.ue() + 1;
    defaultRefsL0_ = int(q.ue()) + 1;
    q.ue();  // list 1
    const bool weighted = q.bit();
    const uint32_t weightedBi = q.bits(2);
    picInitQp_ = 26 + q.se();
    q.se();  // QS
    const int chromaQpOffset = q.se();
    deblockingControl_ = q.bit();
    const bool constrainedIntra = q.bit();
    redundantPicCount_ = q.bit();
    if (!q.ok()) return fail(error, "the encoder's picture set cannot be read");
    if (cabac) return fail(error, "the encoder uses CABAC");
    if (sliceGroups != 1) return fail(error, "the encoder uses slice groups");
    if (weighted || weightedBi) return fail(error, "the encoder uses weighted prediction");
    if (chromaQpOffset != kClientChromaQpOffset)
        return fail(error, "the encoder's chroma QP offset is not 2");
    if (!constrainedIntra) return fail(error, "the encoder does not constrain intra prediction");
    ready_ = true;
    return true;
}

bool SliceRewriter::rewrite(const NalUnit& slice, std::vector<uint8_t>* out, std::string* error) {
    if (!ready_) return fail(error, "no encoder sets");
    const int nalType = slice.type();
    if (nalType != 1 && nalType != 5) return fail(error, "not a slice");
    const bool idr = nalType == 5;
    const std::vector<uint8_t> rbsp = toRbsp(slice.data + 1, slice.size - 1);
    BitReader r(rbsp.data(), rbsp.size());

    const uint32_t firstMb = r.ue();
    const uint32_t sliceType = r.ue();
    r.ue();  // picture set id
    r.bits(log2MaxFrameNum_);
    uint32_t idrPicId = 0;
    if (idr) idrPicId = r.ue();
    if (pocType_ == 0) {
        r.bits(log2MaxPocLsb_);
        if (bottomFieldPicOrder_) r.se();
    } else if (pocType_ == 1 && !deltaPicOrderAlwaysZero_) {
        r.se();
        if (bottomFieldPicOrder_) r.se();
    }
    if (redundantPicCount_) r.ue();
    // Types 5 to 9 repeat 0 to 4 and add that the whole picture has that type, so 7 counts as I.
    // The value itself is written as it came.
    const uint32_t kind = sliceType % 5;  // 0 P, 1 B, 2 I, 3 SP, 4 SI
    if (kind != 0 && kind != 2) return fail(error, "only I and P slices can be carried");

    // New picture: number it as the client's sets count.
    if (firstMb == 0) {
        if (idr) {
            picturesSinceIdr_ = 0;
            frameNum_ = 0;
        } else {
            ++picturesSinceIdr_;
            // The number follows the last reference picture: after reference picture 4 a
            // non-reference picture gets 5, and the picture after it gets 5 again. Later slices of
            // the same picture reuse frameNum_.
            frameNum_ = (prevRefFrameNum_ + 1) % (1u << kClientLog2MaxFrameNum);
        }
        if (slice.refIdc() != 0) prevRefFrameNum_ = frameNum_;
    }

    BitWriter w;
    w.ue(firstMb);
    w.ue(sliceType);
    w.ue(0);
    w.bits(kClientLog2MaxFrameNum, frameNum_);
    if (idr) w.ue(idrPicId);
    // Two counts per picture in decoding order, which can serve as output order because B slices
    // are refused: the third picture after an IDR gets 6.
    w.bits(kClientLog2MaxPocLsb, (2 * picturesSinceIdr_) % (1u << kClientLog2MaxPocLsb));

    if (kind == 0) {
        // The encoder's default count may differ from the client's, taken here as 1, so the
        // effective count is worked out first. A default of 3 without an override becomes an
        // explicit override with the value 2.
        int refs = defaultRefsL0_;
        if (r.bit()) refs = int(r.ue()) + 1;
        if (refs != 1) {
            w.bit(true);
            w.ue(uint32_t(refs - 1));
        } else {
            w.bit(false);
        }
        const bool modification = r.bit();
        w.bit(modification);
        while (modification && r.ok()) {
            const uint32_t idc = r.ue();
            w.ue(idc);
            if (idc == 3) break;
            if (idc > 3) return fail(error, "bad reference list modification");
            w.ue(r.ue());
        }
    }
    if (slice.refIdc() != 0) {
        if (idr) {
            w.bit(r.bit());  // no output of prior pictures
            w.bit(r.bit());  // long-term reference
        } else {
            const bool adaptive = r.bit();
            w.bit(adaptive);
            // Truncated input ends the loop through r.ok(), and the check after the header then
            // reports it. Operation 3 carries two values, 5 none.
            while (adaptive && r.ok()) {
                const uint32_t op = r.ue();
                w.ue(op);
                if (op == 0) break;
                if (op > 6) return fail(error, "bad reference marking");
                if (op == 1 || op == 2 || op == 3 || op == 4 || op == 6) w.ue(r.ue());
                if (op == 3) w.ue(r.ue());
            }
        }
    }
    // The delta read is relative to the encoder's initial QP, the one written to 26. Initial QP 30
    // with delta -2 is QP 28 and is written as 2.
    const int qp = picInitQp_ + r.se();
    w.se(qp - 26);
    // Nothing is written for these fields, so only slices with default filtering can pass.
    if (deblockingControl_) {
        const uint32_t disable = r.ue();
        int alpha = 0, beta = 0;
        if (disable != 1) {
            alpha = r.se();
            beta = r.se();
        }
        if (disable != 0 || alpha != 0 || beta != 0)
            return fail(error, "the encoder's deblocking differs from the default");
    }
    if (!r.ok()) return fail(error, "the slice header cannot be read");

    // The macroblock data, bit for bit.
    const size_t end = payloadBits(rbsp);
    if (end < r.position()) return fail(error, "the slice has no data");
    // The new header may have another length, which moves the data to another bit offset, so it is
    // copied by bits: 70 go as 32, 32 and 6.
    size_t remaining = end - r.position();
    while (remaining > 0) {
        const int n = remaining >= 32 ? 32 : int(remaining);
        w.bits(n, r.bits(n));
        remaining -= size_t(n);
    }
    w.trailing();

    // Emulation prevention depends on byte alignment, so it is applied again to the shifted data.
    // *out grows only here, after the last check that can fail.
    const std::vector<uint8_t> ebsp = toEbsp(w.bytes());
    out->insert(out->end(), {0, 0, 0, 1, slice.data[0]});
    out->insert(out->end(), ebsp.begin(), ebsp.end());
    return true;
}

}  // namespace dvrsim
