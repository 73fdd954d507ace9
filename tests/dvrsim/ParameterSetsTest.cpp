// The coding-5 parameter sets and the Exp-Golomb codes under them, against
// bytes worked out by hand from the parameter-set recipe.
#include <gtest/gtest.h>

#include <string>

#include "dvrsim/BitStream.h"
#include "dvrsim/ParameterSets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shows bits from the highest of each byte down, and stops at bitCount so that unused bits of the
// last byte do not appear.
std::string bitsOf(const dvrsim::BitWriter& w) {
    std::string s;
    for (size_t i = 0; i < w.bitCount(); ++i)
        s += (w.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
}

TEST(ExpGolomb, CodesMatchTheRecipe) {
    // A code is v + 1 in binary, preceded by one zero fewer than it has digits: 43 becomes 44, or
    // 101100, with five zeros in front.
    const std::pair<uint32_t, const char*> unsignedCodes[] = {
        {0, "1"}, {1, "010"}, {2, "011"}, {3, "00100"}, {43, "00000101100"}, {29, "000011110"}};
    for (const auto& [v, code] : unsignedCodes) {
        dvrsim::BitWriter w;
        w.ue(v);
        EXPECT_EQ(bitsOf(w), code) << "ue(" << v << ")";
    }
    // Signed values are first mapped to unsigned ones, positive v to 2v - 1 and the others to -2v.
    // So 2 is coded as 3, and -1 as 2.
    const std::pair<int32_t, const char*> signedCodes[] = {
        {0, "1"}, {2, "00100"}, {-1, "011"}, {1, "010"}};
    for (const auto& [v, code] : signedCodes) {
        dvrsim::BitWriter w;
        w.se(v);
        EXPECT_EQ(bitsOf(w), code) << "se(" << v << ")";
    }
}

TEST(ExpGolomb, ReaderUndoesWriterAcrossWordBoundaries) {
    dvrsim::BitWriter w;
    w.bits(28, 0xABCDEF1);
    w.bits(12, 0x5A5);  // 4 bits into the first word, 8 into the next
    // The last two values have codes of 33 and 39 bits, longer than a 32-bit word, so they must
    // cross a boundary wherever they start.
    for (uint32_t v : {0u, 1u, 7u, 255u, 65535u, 1000000u})
        w.ue(v);
    w.se(-300);
    const Bytes& b = w.bytes();
    dvrsim::BitReader r(b.data(), b.size());
    EXPECT_EQ(r.bits(28), 0xABCDEF1u);
    EXPECT_EQ(r.bits(12), 0x5A5u);
    for (uint32_t v : {0u, 1u, 7u, 255u, 65535u, 1000000u})
        EXPECT_EQ(r.ue(), v);
    EXPECT_EQ(r.se(), -300);
    EXPECT_TRUE(r.ok());
    r.bits(32);
    EXPECT_FALSE(r.ok()) << "reading past the end latches the error";
}

TEST(ClientParameterSets, BytesForEachPictureSize) {
    // The same bytes are expected after the first set for every picture size; only the first set
    // depends on the dimensions.
    const Bytes pps = {0, 0, 0, 1, 0x68, 0xCE, 0x32, 0x28};
    struct Case {
        int width, height;
        Bytes sps;
    };
    const Case cases[] = {
        // 43 and 29 macroblocks minus one
        {704, 480, {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x81, 0xEC, 0x80}},
        // 21 and 14
        {352, 240, {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x0B, 0x0F, 0xC8}},
        // 43 and 35
        {704, 576, {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x80, 0x93, 0x20}},
    };
    for (const Case& c : cases) {
        Bytes expected = c.sps;
        expected.insert(expected.end(), pps.begin(), pps.end());
        EXPECT_EQ(dvrsim::clientParameterSets(c.width, c.height), expected)
            << c.width << "x" << c.height;
    }
    // The width and height codes take 11 + 7 and 9 + 9 bits, 18 in both cases. That fits the 13
    // bytes of the 352x240 set, and 8 more follow. 704x480 needs 20 bits and thus one byte more.
    EXPECT_EQ(dvrsim::clientParameterSets(704, 240).size(), 21u);
    EXPECT_EQ(dvrsim::clientParameterSets(352, 288).size(), 21u);
}

TEST(NalUnits, EmulationPreventionRoundTrips) {
    // Holds the three cases that need a 0x03 inserted: two zeros followed by 1, by 0 and by 3. In
    // the second, counting restarts after the inserted byte, so the 0 and 5 that follow need no
    // other.
    const Bytes raw = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x03, 0x41};
    const Bytes escaped = dvrsim::toEbsp(raw);
    EXPECT_EQ(escaped, (Bytes{0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00,
                              0x03, 0x03, 0x41}));
    EXPECT_EQ(dvrsim::toRbsp(escaped.data(), escaped.size()), raw);

    // Mixes start codes of three and four bytes. The size of 2 for the first unit counts its
    // header byte and one payload byte, without any start code.
    const Bytes stream = {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB, 0, 0, 0, 1, 0x65, 0xCC};
    const auto units = dvrsim::splitAnnexB(stream.data(), stream.size());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].type(), 7);
    EXPECT_EQ(units[0].size, 2u);
    EXPECT_EQ(units[1].type(), 8);
    EXPECT_EQ(units[2].type(), 5);
    // The header byte 0x65 holds both fields: the low five bits are type 5, and the two bits above
    // them are 3.
    EXPECT_EQ(units[2].refIdc(), 3);
}

}  // namespace
