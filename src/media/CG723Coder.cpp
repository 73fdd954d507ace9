#include "media/CG723Coder.h"

#include <climits>
#include <cstdlib>

// The arithmetic follows the G.726 reference decoder step by step, including
// where it keeps intermediate values in 16 bits: bit-exact output depends on
// those truncations, so the int16_t casts below are deliberate.

namespace {

// Index of the first power of two above `val` (0..15).
int quan(int val) {
    int i = 0;
    while (i < 15 && val >= (1 << i))
        ++i;
    return i;
}

// Multiplies a predictor coefficient by a value in the decoder's floating form
// (4-bit exponent, 6-bit mantissa, sign).
int fmult(int an, int srn) {
    int16_t anmag = int16_t(an > 0 ? an : ((-an) & 0x1FFF));
    int16_t anexp = int16_t(quan(anmag) - 6);
    int16_t anmant = int16_t(anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp);
    int16_t wanexp = int16_t(anexp + ((srn >> 6) & 0xF) - 13);
    int16_t wanmant = int16_t((anmant * (srn & 077) + 0x30) >> 4);
    int16_t retval = int16_t(wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp));
    return ((an ^ srn) < 0) ? -retval : retval;
}

// Quantised difference from the log-domain code value and the scale factor;
// sign-magnitude with the sign in bit 15.
int reconstruct(bool negative, int dqln, int y) {
    int16_t dql = int16_t(dqln + (y >> 2));
    if (dql < 0) return negative ? -0x8000 : 0;
    int16_t dex = int16_t((dql >> 7) & 15);
    int16_t dqt = int16_t(128 + (dql & 127));
    int16_t dq = int16_t((dqt << 7) >> (14 - dex));
    return negative ? dq - 0x8000 : dq;
}

// Floating form of a magnitude (FLOAT A / FLOAT B).
int16_t toFloat(int mag, bool negative) {
    int exp = quan(mag);
    int v = (exp << 6) + ((mag << 6) >> exp);
    return int16_t(negative ? v - 0x400 : v);
}

// 24 kbit/s tables: log quantiser output, scale factor multiplier (times 32)
// and speed control input, by code.
constexpr int16_t kDqlnTab[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int16_t kWiTab[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int16_t kFiTab[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

}  // namespace

CG723Coder::CG723Coder() {
    reset();
}

void CG723Coder::reset() {
    yl_ = 34816;
    yu_ = 544;
    dms_ = 0;
    dml_ = 0;
    ap_ = 0;
    for (int i = 0; i < 2; ++i) {
        a_[i] = 0;
        pk_[i] = 0;
        sr_[i] = 32;
    }
    for (int i = 0; i < 6; ++i) {
        b_[i] = 0;
        dq_[i] = 32;
    }
    td_ = false;
}

int CG723Coder::decode(const uint8_t* data, size_t length, int16_t* out, size_t capacity) {
    uint64_t count = uint64_t(length) * 8 / 3;
    if (count > uint64_t(INT_MAX)) return -1;
    if (!out) return int(count);
    if (count > capacity) return -1;
    if (count && !data) return -1;

    // Codes are taken from the low end of a small bit buffer that each byte
    // fills from above.
    uint32_t bits = 0;
    int held = 0;
    size_t in = 0;
    for (uint64_t n = 0; n < count; ++n) {
        if (held < 3) {
            bits |= uint32_t(data[in++]) << held;
            held += 8;
        }
        out[n] = decodeCode(bits & 7);
        bits >>= 3;
        held -= 3;
    }
    return int(count);
}

int CG723Coder::stepSize() const {
    if (ap_ >= 256) return yu_;
    int y = yl_ >> 6;
    int dif = yu_ - y;
    int al = ap_ >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

int16_t CG723Coder::decodeCode(unsigned code) {
    // Zero and pole predictors: the signal estimate.
    int zero = 0;
    for (int i = 0; i < 6; ++i)
        zero += fmult(b_[i] >> 2, dq_[i]);
    int16_t sezi = int16_t(zero);
    int16_t sez = int16_t(sezi >> 1);
    int16_t sei = int16_t(sezi + fmult(a_[1] >> 2, sr_[1]) + fmult(a_[0] >> 2, sr_[0]));
    int16_t se = int16_t(sei >> 1);

    int y = stepSize();
    int16_t dq = int16_t(reconstruct(code & 4, kDqlnTab[code], y));
    int16_t sr = int16_t(dq < 0 ? se - (dq & 0x3FFF) : se + dq);
    int16_t dqsez = int16_t(sr - se + sez);

    update(y, kWiTab[code], kFiTab[code], dq, sr, dqsez);
    return int16_t(sr * 4);
}

void CG723Coder::update(int y, int wi, int fi, int dq, int sr, int dqsez) {
    int16_t pk0 = dqsez < 0 ? 1 : 0;
    int16_t mag = int16_t(dq & 0x7FFF);

    // Transition detector.
    int16_t ylint = int16_t(yl_ >> 15);
    int16_t ylfrac = int16_t((yl_ >> 10) & 0x1F);
    int16_t thr1 = int16_t((32 + ylfrac) << ylint);
    int16_t thr2 = int16_t(ylint > 9 ? 31 << 10 : thr1);
    int16_t dqthr = int16_t((thr2 + (thr2 >> 1)) >> 1);
    bool tr = td_ && mag > dqthr;

    // Quantiser scale factor adaptation.
    yu_ = int16_t(y + ((wi - y) >> 5));
    if (yu_ < 544)
        yu_ = 544;
    else if (yu_ > 5120)
        yu_ = 5120;
    yl_ += yu_ + ((-yl_) >> 6);

    // Adaptive predictor coefficients.
    int16_t a2p = 0;
    if (tr) {
        a_[0] = a_[1] = 0;
        for (int i = 0; i < 6; ++i)
            b_[i] = 0;
    } else {
        int16_t pks1 = int16_t(pk0 ^ pk_[0]);
        a2p = int16_t(a_[1] - (a_[1] >> 7));
        if (dqsez != 0) {
            int16_t fa1 = int16_t(pks1 ? a_[0] : -a_[0]);
            if (fa1 < -8191)
                a2p = int16_t(a2p - 0x100);
            else if (fa1 > 8191)
                a2p = int16_t(a2p + 0xFF);
            else
                a2p = int16_t(a2p + (fa1 >> 5));
            if (pk0 ^ pk_[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p = int16_t(a2p - 0x80);
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p = int16_t(a2p + 0x80);
            }
        }
        a_[1] = a2p;

        a_[0] = int16_t(a_[0] - (a_[0] >> 8));
        if (dqsez != 0) a_[0] = int16_t(pks1 == 0 ? a_[0] + 192 : a_[0] - 192);
        int16_t a1ul = int16_t(15360 - a2p);
        if (a_[0] < -a1ul)
            a_[0] = int16_t(-a1ul);
        else if (a_[0] > a1ul)
            a_[0] = a1ul;

        for (int i = 0; i < 6; ++i) {
            b_[i] = int16_t(b_[i] - (b_[i] >> 8));
            if (dq & 0x7FFF) b_[i] = int16_t((dq ^ dq_[i]) >= 0 ? b_[i] + 128 : b_[i] - 128);
        }
    }

    for (int i = 5; i > 0; --i)
        dq_[i] = dq_[i - 1];
    if (mag == 0)
        dq_[0] = int16_t(dq >= 0 ? 0x20 : 0xFC20);
    else
        dq_[0] = toFloat(mag, dq < 0);

    sr_[1] = sr_[0];
    if (sr == 0)
        sr_[0] = 0x20;
    else if (sr > 0)
        sr_[0] = toFloat(sr, false);
    else if (sr > -32768)
        sr_[0] = toFloat(-sr, true);
    else
        sr_[0] = int16_t(0xFC20);

    pk_[1] = pk_[0];
    pk_[0] = pk0;

    // Tone detector.
    td_ = !tr && a2p < -11776;

    // Adaptation speed control.
    dms_ = int16_t(dms_ + ((fi - dms_) >> 5));
    dml_ = int16_t(dml_ + (((fi << 2) - dml_) >> 7));
    if (tr)
        ap_ = 256;
    else if (y < 1536 || td_ || std::abs((dms_ << 2) - dml_) >= (dml_ >> 3))
        ap_ = int16_t(ap_ + ((0x200 - ap_) >> 4));
    else
        ap_ = int16_t(ap_ + ((-ap_) >> 4));
}
