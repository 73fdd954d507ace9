#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "VideoTestHelpers.h"
#include "media/CJpegHeader.h"
#include "media/PayloadLayout.h"

namespace {

using video_test::Bytes;
using video_test::frameHeader;

TEST(PayloadLayoutTest, RecorderPayloadAudioTail) {
    struct {
        uint8_t type;
        uint8_t byte0;
        size_t size;
        bool ok;
        size_t video, audio;
    } cases[] = {
        {0x11, 0x02, 5000, true, 5000 - 2048, 2048},  // two audio blocks at the end
        {0x12, 0xF2, 5000, true, 5000 - 2048, 2048},  // only the low four bits count
        {0x02, 0x0F, 5000, true, 5000, 0},            // no audio bit: all video
        {0x12, 0x00, 5000, true, 5000, 0},
        {0x12, 0x01, 1024, true, 0, 1024},  // exactly the audio
        {0x12, 0x02, 2047, false, 0, 0},    // audio longer than the frame: dropped
        {0x12, 0x0F, 100, false, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes p(c.size, 0x33);
        p[0] = c.byte0;
        CDataHdr h = frameHeader(0, c.type, 0, uint32_t(c.size), 2);
        media::PayloadParts parts;
        EXPECT_EQ(media::splitPayload(2, h, p.data(), p.size(), &parts), c.ok)
            << int(c.type) << " " << int(c.byte0);
        if (!c.ok) continue;
        EXPECT_EQ(parts.video, p.data());
        EXPECT_EQ(parts.videoLength, c.video);
        EXPECT_EQ(parts.audioLength, c.audio);
        if (c.audio) {
            EXPECT_EQ(parts.audio, p.data() + c.video);
        }
    }
    // The header's size is the extent; fewer bytes than that are refused.
    Bytes p(100, 0);
    media::PayloadParts parts;
    EXPECT_FALSE(media::splitPayload(0, frameHeader(0, 1, 0, 101, 0), p.data(), p.size(), &parts));
    EXPECT_TRUE(media::splitPayload(0, frameHeader(0, 1, 0, 99, 0), p.data(), p.size(), &parts));
    EXPECT_EQ(parts.videoLength, 99u);
}

TEST(PayloadLayoutTest, SlicePayloadPaddingAndAudio) {
    struct {
        size_t l;
        size_t size;
        bool ok;
        size_t audioAt, audio;
    } cases[] = {
        {100, 192 + 96, true, 192, 96},  // P = 128
        {128, 256 + 48, true, 256, 48},  // P = 192
        {0, 128 + 48, true, 128, 48},    // P = 64
        {100, 192, true, 0, 0},          // nothing behind the padded area
        {100, 170, true, 0, 0},          // the padded area is cut short: no audio, no wrap
        {100, 164, true, 0, 0},          // just the slice data
        {100, 163, false, 0, 0},         // L passes the payload
        {0, 63, false, 0, 0},            // shorter than the picture header
        {0xFFFFF, 1000, false, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes p(c.size, 0);
        if (c.size >= 3) {
            p[0] = uint8_t(c.l);
            p[1] = uint8_t(c.l >> 8);
            p[2] = uint8_t(0xF0 | (c.l >> 16));  // the high four bits are not part of L
        }
        media::PayloadParts parts;
        bool ok = media::splitPayload(5, frameHeader(0, 0x11, 0, uint32_t(c.size), 5), p.data(),
                                      p.size(), &parts);
        EXPECT_EQ(ok, c.ok) << c.l << " " << c.size;
        if (!ok) continue;
        EXPECT_EQ(parts.video, p.data() + 64);
        EXPECT_EQ(parts.videoLength, c.l);
        EXPECT_EQ(parts.audioLength, c.audio) << c.l << " " << c.size;
        if (c.audio) {
            EXPECT_EQ(parts.audio, p.data() + c.audioAt);
        }
    }
    // Without the audio bit the tail is not sound.
    Bytes p(300, 0);
    p[0] = 100;
    media::PayloadParts parts;
    ASSERT_TRUE(media::splitPayload(5, frameHeader(0, 0x01, 0, 300, 5), p.data(), 300, &parts));
    EXPECT_EQ(parts.audioLength, 0u);
}

TEST(PayloadLayoutTest, KeyFrameSliceDataGetsParameterSetsInFront) {
    Bytes slice = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
    Bytes p = video_test::slicePayload(slice, 0);
    media::PayloadParts parts;
    CDataHdr key = frameHeader(0, 0x01, 2, uint32_t(p.size()), 5);
    ASSERT_TRUE(media::splitPayload(5, key, p.data(), p.size(), &parts));
    const uint8_t* data = nullptr;
    size_t length = 0;
    ASSERT_TRUE(media::prepareSliceData(key, p.data(), parts, &data, &length));
    EXPECT_EQ(data, p.data() + 64 - 21);  // 352 x 240: 21 bytes of sets
    EXPECT_EQ(length, 21 + slice.size());
    EXPECT_EQ(Bytes(data, data + 5), (Bytes{0, 0, 0, 1, 0x67}));
    EXPECT_EQ(Bytes(data + 21, data + length), slice);

    CDataHdr p2 = frameHeader(0, 0x02, 2, uint32_t(p.size()), 5);
    ASSERT_TRUE(media::prepareSliceData(p2, p.data(), parts, &data, &length));
    EXPECT_EQ(data, p.data() + 64);
    EXPECT_EQ(length, slice.size());

    CDataHdr unknownRes = frameHeader(0, 0x01, 7, uint32_t(p.size()), 5);
    EXPECT_FALSE(media::prepareSliceData(unknownRes, p.data(), parts, &data, &length));
}

TEST(PayloadLayoutTest, JpegPayloadAndRebuiltStream) {
    Bytes scan = {0x12, 0x34, 0xFF, 0x00, 0x56};
    Bytes p = video_test::jpegPayload(scan, 704, 480, 4);
    CDataHdr h = frameHeader(0, 0x01, 0, uint32_t(p.size()), 4);
    media::PayloadParts parts;
    ASSERT_TRUE(media::splitPayload(4, h, p.data(), p.size(), &parts));
    EXPECT_EQ(parts.videoLength, scan.size());
    EXPECT_EQ(media::jpegPictureSize(p.data()).width, 704);
    EXPECT_EQ(media::jpegPictureSize(p.data()).height, 480);

    Bytes out(1000);
    long n = media::rebuildJpegStream(p.data(), parts, out.data(), out.size());
    ASSERT_EQ(n, long(593 + scan.size() + 2));  // end-of-image added
    EXPECT_EQ(out[560], 0xFF);
    EXPECT_EQ(out[561], 0xC0);
    EXPECT_EQ(out[565] << 8 | out[566], 480);
    EXPECT_EQ(out[567] << 8 | out[568], 704);
    EXPECT_EQ(Bytes(out.begin() + 593, out.begin() + 598), scan);
    EXPECT_EQ(out[size_t(n) - 2], 0xFF);
    EXPECT_EQ(out[size_t(n) - 1], 0xD9);
    // A stream that would not fit the buffer is not written.
    EXPECT_EQ(media::rebuildJpegStream(p.data(), parts, out.data(), size_t(n) - 1), -1);

    Bytes shortPayload(63, 0);
    EXPECT_FALSE(
        media::splitPayload(4, frameHeader(0, 1, 0, 63, 4), shortPayload.data(), 63, &parts));
}

// The tables of a JPEG, by marker: DQT id -> 64 values, DHT class/id -> bits and values.
struct JpegTables {
    std::map<int, Bytes> quant;
    std::map<int, Bytes> huffman;
};

JpegTables readTables(const uint8_t* p, size_t n) {
    JpegTables t;
    size_t pos = 2;
    while (pos + 4 <= n && p[pos] == 0xFF && p[pos + 1] != 0xDA) {
        size_t len = size_t(p[pos + 2]) << 8 | p[pos + 3];
        const uint8_t* seg = p + pos + 4;
        size_t segLen = len - 2;
        size_t k = 0;
        if (p[pos + 1] == 0xDB) {
            while (k + 65 <= segLen) {
                t.quant[seg[k] & 0x0F] = Bytes(seg + k + 1, seg + k + 65);
                k += 65;
            }
        } else if (p[pos + 1] == 0xC4) {
            while (k + 17 <= segLen) {
                size_t count = 0;
                for (int i = 1; i <= 16; ++i)
                    count += seg[k + size_t(i)];
                t.huffman[seg[k]] = Bytes(seg + k + 1, seg + k + 17 + count);
                k += 17 + count;
            }
        }
        pos += 2 + len;
    }
    return t;
}

TEST(CJpegHeaderTest, TablesMatchAReferenceJpegOfTheStandardTables) {
    // libjpeg-turbo scales the standard tables by 200 - 2 q percent (q >= 50)
    // or 5000 / q percent: quality 75, 50 and 25 give the tables scaled by
    // 1/2, 1 and 2, with the standard Huffman tables.
    Bytes bgr(64 * 64 * 3, 0x80);
    struct {
        int quality, code;
    } cases[] = {{75, 1}, {50, 2}, {25, 3}};
    for (const auto& c : cases) {
        Bytes reference = video_test::compressJpeg(bgr.data(), 64, 64, c.quality);
        ASSERT_FALSE(reference.empty());
        JpegTables want = readTables(reference.data(), reference.size());
        uint8_t header[CJpegHeader::kSize];
        ASSERT_TRUE(CJpegHeader::build(64, 48, c.code, header));
        JpegTables got = readTables(header, sizeof header);
        EXPECT_EQ(got.quant, want.quant) << "quality " << c.quality;
        EXPECT_EQ(got.huffman, want.huffman);
        EXPECT_EQ(got.huffman.size(), 4u);
    }
    // Quality code 4 scales by 3, at most 255: 16 x 3 and 99 x 3 -> 255.
    EXPECT_EQ(CJpegHeader::quantTable(3, 0)[0], 48);
    EXPECT_EQ(CJpegHeader::quantTable(3, 1)[63], 255);
    // Only the low two bits of (code - 1) select: code 5 is code 1.
    uint8_t a[CJpegHeader::kSize], b[CJpegHeader::kSize];
    CJpegHeader::build(16, 16, 5, a);
    CJpegHeader::build(16, 16, 1, b);
    EXPECT_EQ(0, memcmp(a, b, sizeof a));
}

TEST(PayloadLayoutTest, RandomPayloadsStayInside) {
    // Random payloads of every coding: the parts always lie inside the
    // payload's `size` bytes (ASan watches the reads).
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        const uint16_t coding = uint16_t(std::vector<int>{0, 2, 4, 5, 1, 3}[rng() % 6]);
        Bytes p(rng() % 5000);
        for (auto& b : p)
            b = uint8_t(rng());
        CDataHdr h = frameHeader(0, uint8_t(rng()), uint8_t(rng() % 13),
                                 uint32_t(p.size() - (p.empty() ? 0 : rng() % p.size())), coding);
        media::PayloadParts parts;
        if (!media::splitPayload(coding, h, p.data(), p.size(), &parts)) continue;
        const uint8_t* end = p.data() + h.size();
        ASSERT_GE(parts.video, p.data());
        ASSERT_LE(parts.video + parts.videoLength, end);
        if (parts.audioLength) {
            ASSERT_GE(parts.audio, parts.video + parts.videoLength);
            ASSERT_LE(parts.audio + parts.audioLength, end);
        }
    }
}

}  // namespace
