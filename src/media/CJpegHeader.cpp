/*
 * Writes the part of a baseline JPEG stream that comes before the compressed scan data, for three
 * components with the last two at half resolution in both directions. Quantisation tables for four
 * qualities are computed at compile time from two base tables. Building picks one pair of them,
 * then emits tables, frame header and scan header through a small write cursor. The result is 593
 * bytes long; scan data has to follow it directly to make a complete stream.
 */
#include "media/CJpegHeader.h"

#include <array>
#include <cstring>

namespace {

// Example quantisation tables of the JPEG standard (Annex K.1), natural order.
constexpr uint8_t kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                    58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                    22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                    77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                    103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr uint8_t kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Natural-order index of the k-th coefficient in zig-zag order.
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Scale factors of the four quality indexes, in halves: 1/2, 1, 2, 3.
constexpr int kScaleHalves[4] = {1, 2, 4, 6};

using QuantTables = std::array<std::array<std::array<uint8_t, 64>, 2>, 4>;

// Indexed by quality, then table (0 luminance, 1 chrominance), then zig-zag position, the order in
// which a JPEG stream stores the entries. At k = 2 the value therefore comes from natural index 8,
// which is 12 in the luminance table.
constexpr QuantTables makeQuantTables() {
    QuantTables t{};
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k < 64; ++k) {
            const uint8_t* base[2] = {kLuminance, kChrominance};
            for (int c = 0; c < 2; ++c) {
                // Adding 1 before halving rounds up: at quality 0, 11 becomes 6. At quality 3 the
                // factor is 3, so 99 gives 297, which is capped at the 255 that an 8-bit entry can
                // hold.
                int v = (base[c][kZigZag[k]] * kScaleHalves[q] + 1) / 2;  // halves up
                t[size_t(q)][size_t(c)][size_t(k)] = uint8_t(v > 255 ? 255 : v);
            }
        }
    }
    return t;
}

constexpr QuantTables kQuantTables = makeQuantTables();

// The Huffman tables of the JPEG standard (Annex K.3): 16 code-length counts,
// then the values.
constexpr uint8_t kDcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Serves both DC tables, since each set of DC counts adds up to 12.
constexpr uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kAcLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// The length must equal the sum of the matching counts, 162, because a decoder learns the number
// of values from those counts alone.
constexpr uint8_t kAcLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kAcChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Cursor over the caller's buffer. It moves on with each write and has no bounds check, so the
// buffer must hold everything that build emits.
class Writer {
  public:
    explicit Writer(uint8_t* out) : p_(out) {}
    void u8(int v) { *p_++ = uint8_t(v); }
    // High byte first, as JPEG requires: 704 goes out as 0x02 0xC0.
    void u16(int v) {
        u8(v >> 8);
        u8(v);
    }
    void bytes(const uint8_t* b, size_t n) {
        std::memcpy(p_, b, n);
        p_ += n;
    }
    // The high nibble of the first byte selects DC (0) or AC (1), the low nibble is the table id
    // that the scan header refers to.
    void huffman(int tableClassAndId, const uint8_t bits[16], const uint8_t* values, size_t n) {
        u8(tableClassAndId);
        bytes(bits, 16);
        bytes(values, n);
    }

  private:
    uint8_t* p_;
};

}  // namespace

const uint8_t* CJpegHeader::quantTable(int qualityIndex, int table) {
    // The masks keep both indexes in range by wrapping, so quality index 5 reads entry 1. The
    // pointer leads to 64 bytes of static data, which the caller must not free.
    return kQuantTables[size_t(qualityIndex & 3)][size_t(table & 1)].data();
}

bool CJpegHeader::build(int width, int height, int qualityCode, uint8_t out[kSize]) {
    // Both sizes go into 16-bit fields. Nothing has been written to `out` when this returns false.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return false;
    // Codes 1..4 become 0..3; others wrap, so 0 gives 3 and 5 gives 0.
    int q = (qualityCode - 1) & 3;
    Writer w(out);
    w.u16(0xFFD8);  // start of image
    for (int table = 0; table < 2; ++table) {
        w.u16(0xFFDB);
        // Segment lengths count their own two bytes but not the marker: 2 + 1 + 64.
        w.u16(67);
        w.u8(table);  // 8-bit precision, table id
        w.bytes(quantTable(q, table), 64);
    }
    w.u16(0xFFC4);
    // One segment carries all four tables, each with an id byte and 16 counts before its values: 2
    // + 68 + 348 = 418. The length must change with any table.
    w.u16(2 + 4 * 17 + 12 + 12 + 162 + 162);
    w.huffman(0x00, kDcLuminanceBits, kDcValues, sizeof kDcValues);
    w.huffman(0x10, kAcLuminanceBits, kAcLuminanceValues, sizeof kAcLuminanceValues);
    w.huffman(0x01, kDcChrominanceBits, kDcValues, sizeof kDcValues);
    w.huffman(0x11, kAcChrominanceBits, kAcChrominanceValues, sizeof kAcChrominanceValues);
    w.u16(0xFFC0);  // baseline frame
    // 2 + 1 + 2 + 2 + 1 + 3 x 3 bytes; the format puts height before width.
    w.u16(17);
    w.u8(8);
    w.u16(height);
    w.u16(width);
    w.u8(3);
    // Each row is component id, sampling factors and quantisation table. 0x22 against 0x11 gives
    // the first component two samples each way for one of the others, so a coded unit covers 16 x
    // 16 pixels.
    const int components[3][3] = {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
    for (const auto& c : components) {
        w.u8(c[0]);
        w.u8(c[1]);
        w.u8(c[2]);
    }
    w.u16(0xFFDA);  // scan of the three components
    w.u16(12);
    w.u8(3);
    // Ids must match those in the frame header. The second byte holds the DC table in its high
    // nibble and the AC table in its low one.
    const int tables[3][2] = {{1, 0x00}, {2, 0x11}, {3, 0x11}};
    for (const auto& t : tables) {
        w.u8(t[0]);
        w.u8(t[1]);
    }
    // Baseline coding sends all 64 coefficients of a block in one scan, which fixes these three
    // bytes at 0, 63 and 0.
    w.u8(0);   // spectral start
    w.u8(63);  // spectral end
    w.u8(0);   // successive approximation
    return true;
}
