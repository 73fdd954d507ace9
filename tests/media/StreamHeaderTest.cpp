/*
 * Checks the bit writer and the H.264 parameter-set writer on top of it, from single bits up to a
 * full decode. Raw writes into CH264BitStream come first, then the ue and se codes, then finished
 * parameter sets read back field by field with BitReader. The last test puts those sets in front
 * of a lossless slice and runs both through H264Codec. Each resolution gets its own manager, so no
 * writer state carries over between cases.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <string>

#include "VideoTestHelpers.h"
#include "media/CH264StreamHeaderManager.h"
#include "media/H264Codec.h"

namespace {

using video_test::Bytes;

// The bits written so far as a string of '0' and '1'.
std::string bitString(CH264BitStream& bits) {
    // The count is taken before the padding goes in, so the final substr can cut the pad bits off
    // again: 11 bits get 5 zeros, come out as 2 bytes and return 11 characters. The caller's
    // stream keeps the padding.
    size_t n = bits.bitCount();
    uint8_t out[CH264BitStream::kCapacity + 4] = {};
    // finish only hands out whole bytes: pad to one.
    size_t pad = (8 - n % 8) % 8;
    if (pad) bits.write(int(pad), 0);
    int len = bits.finish(out, sizeof out);
    std::string s;
    for (int i = 0; i < len; ++i)
        for (int b = 7; b >= 0; --b)
            s += (out[i] >> b & 1) ? '1' : '0';
    return s.substr(0, n);
}

TEST(CH264BitStreamTest, WritesAcrossWordBoundaries) {
    CH264BitStream bits;
    bits.write(28, 0x0ABCDEF);
    bits.write(12, 0x5A5);  // 4 bits into this word, 8 into the next
    uint8_t out[8];
    ASSERT_EQ(bits.finish(out, sizeof out), 5);
    const uint8_t expected[5] = {0x0A, 0xBC, 0xDE, 0xF5, 0xA5};
    EXPECT_EQ(0, memcmp(out, expected, 5));
    EXPECT_EQ(bits.finish(out, 4), -1);  // too small a destination

    bits.reset();
    bits.write(32, 0xFFFFFFFF);
    bits.write(3, 0x7);
    bits.trailingBits();
    ASSERT_EQ(bits.finish(out, sizeof out), 5);
    EXPECT_EQ(out[4], 0xF0);  // 111, the stop bit, four zero bits

    // Past 128 bytes nothing more is written.
    bits.reset();
    for (int i = 0; i < 32; ++i)
        bits.write(32, 0x01020304);
    // 32 writes of 32 bits fill the 128 bytes exactly, which must not yet count as overflow; the
    // single bit after them must.
    EXPECT_FALSE(bits.overflow());
    bits.write(1, 1);
    EXPECT_TRUE(bits.overflow());
    EXPECT_EQ(bits.finish(out, sizeof out), -1);
}

TEST(CH264StreamHeaderManagerTest, ExpGolombCodes) {
    // ue writes value + 1 in binary behind one zero fewer than it has digits: 43 becomes 44,
    // 101100, behind five zeros. se first maps its value to a ue number, so 2 goes out as 3, -1 as
    // 2 and 1 as 1.
    struct {
        bool isSigned;
        int value;
        const char* bits;
    } cases[] = {{false, 0, "1"},     {false, 1, "010"},          {false, 2, "011"},
                 {false, 3, "00100"}, {false, 43, "00000101100"}, {true, 0, "1"},
                 {true, 2, "00100"},  {true, -1, "011"},          {true, 1, "010"}};
    for (const auto& c : cases) {
        CH264StreamHeaderManager m;
        m.bitStream().reset();
        if (c.isSigned)
            m.se(c.value);
        else
            m.ue(uint32_t(c.value));
        EXPECT_EQ(bitString(m.bitStream()), c.bits) << (c.isSigned ? "se " : "ue ") << c.value;
    }
}

// Reads the macroblock width and height (minus one) from a sequence
// parameter set written by the manager.
struct BitReader {
    const uint8_t* p;
    size_t pos = 0;
    int bit() {
        // Bits come highest first, so pos 0 is bit 7 of the first byte. Bytes are taken as they
        // stand, which suits only fields with no emulation prevention byte among them.
        int b = p[pos / 8] >> (7 - pos % 8) & 1;
        ++pos;
        return b;
    }
    uint32_t bits(int n) {
        uint32_t v = 0;
        while (n--)
            v = v << 1 | uint32_t(bit());
        return v;
    }
    uint32_t ue() {
        int zeros = 0;
        while (!bit())
            ++zeros;
        // The loop has already consumed the 1 that ends the zeros, so only the bits below it are
        // left: 00100 gives zeros = 2, then 3 + 0 = 3.
        return (1u << zeros) - 1 + bits(zeros);
    }
};

TEST(CH264StreamHeaderManagerTest, ParameterSetsBySize) {
    // 704 / 16 - 1 = 43 and 480 / 16 - 1 = 29. The total length varies because larger numbers take
    // longer ue codes.
    struct {
        int width, height;
        int length;
        uint32_t mbWidthMinus1, mbHeightMinus1;
    } cases[] = {{704, 480, 22, 43, 29},
                 {704, 576, 22, 43, 35},
                 {352, 240, 21, 21, 14},
                 {704, 240, 21, 43, 14},
                 {352, 288, 21, 21, 17}};
    for (const auto& c : cases) {
        CH264StreamHeaderManager m;
        uint8_t out[64];
        int n = m.build(c.width, c.height, out, sizeof out);
        ASSERT_EQ(n, c.length) << c.width << "x" << c.height;
        const uint8_t head[8] = {0, 0, 0, 1, 0x67, 66, 0, 30};
        EXPECT_EQ(0, memcmp(out, head, 8));
        BitReader r{out + 8};
        EXPECT_EQ(r.ue(), 0u);  // sps id
        // H.264 stores these two widths less 4: 5 means 9 bits of frame number and 6 means 10 bits
        // of picture order count. The slices from VideoTestHelpers use the same widths, so both
        // sides must change together.
        EXPECT_EQ(r.ue(), 5u);
        EXPECT_EQ(r.ue(), 0u);
        EXPECT_EQ(r.ue(), 6u);
        EXPECT_EQ(r.ue(), 1u);
        EXPECT_EQ(r.bit(), 0);
        EXPECT_EQ(r.ue(), c.mbWidthMinus1);
        EXPECT_EQ(r.ue(), c.mbHeightMinus1);
        // The picture parameter set follows the sequence parameter set.
        const uint8_t pps[5] = {0, 0, 0, 1, 0x68};
        EXPECT_EQ(0, memcmp(out + n - 8, pps, 5));
    }
    CH264StreamHeaderManager m;
    uint8_t out[64];
    EXPECT_EQ(m.build(0, 0, out, sizeof out), -1);  // unknown resolution code
    EXPECT_EQ(m.build(700, 480, out, sizeof out), -1);
    // One byte less than the 22 this size needs.
    EXPECT_EQ(m.build(704, 480, out, 21), -1);
}

TEST(CH264StreamHeaderManagerTest, ParameterSetsDecodeWithLibavcodec) {
    // Lossless I_PCM pictures behind the parameter sets the client writes
    // must decode to exactly the samples that went in.
    const int sizes[][2] = {{704, 480}, {704, 576}, {352, 240}, {704, 240}, {352, 288}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        CH264StreamHeaderManager m;
        uint8_t sets[64];
        int n = m.build(w, h, sets, sizeof sets);
        ASSERT_GT(n, 0);
        video_test::YuvPicture pic = video_test::patternPicture(w, h, w + h);
        Bytes stream(sets, sets + n);
        Bytes slice = video_test::pcmIdrSlice(pic);
        stream.insert(stream.end(), slice.begin(), slice.end());

        H264Codec codec;
        ASSERT_TRUE(codec.initialize(w, h, 24, w * 3));
        Bytes picture(size_t(w * h * 3));
        const AVFrame* f = codec.Decode(H264Codec::VENDOR::kSlices, stream.data(), stream.size(), w,
                                        h, picture.data(), picture.size(), false);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->width, w);
        ASSERT_EQ(f->height, h);
        // Rows are compared one by one because the decoder's linesize may be larger than the
        // picture width.
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(0, memcmp(f->data[0] + y * f->linesize[0], pic.y.data() + y * w, size_t(w)))
                << "luma row " << y;
        for (int y = 0; y < h / 2; ++y) {
            ASSERT_EQ(0, memcmp(f->data[1] + y * f->linesize[1], pic.u.data() + y * w / 2,
                                size_t(w / 2)));
            ASSERT_EQ(0, memcmp(f->data[2] + y * f->linesize[2], pic.v.data() + y * w / 2,
                                size_t(w / 2)));
        }
    }
}

}  // namespace
