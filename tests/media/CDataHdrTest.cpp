/*
 * Pins down the 40-byte frame header and the code tables that go with it. A hand-written byte
 * image is parsed, checked through the getters and serialized back, which ties both directions to
 * one layout. The remaining tests cover time comparison near the 32-bit limits and the lookup of
 * picture size, frame interval and rate.
 */
#include <gtest/gtest.h>

#include "media/CDataHdr.h"

namespace {

TEST(CDataHdrTest, LittleEndianLayoutRoundTrips) {
    // A header written out field by field in the recorder's byte order.
    const uint8_t bytes[40] = {3,    0x11, 10,   20,     // ch, type, res, ips
                               0x01, 0x10, 0x34, 0x12,   // event 0x1001, frameIdx 0x1234
                               0x00, 0x04, 0x00, 0x00,   // size 1024
                               0x78, 0x56, 0x34, 0x12,   // offset
                               0xE3, 0x33, 0xFB, 0x49,   // time seconds 1241199587
                               0x40, 0x42, 0x0F, 0x00,   // microseconds 0x0F4240, carried unchanged
                               0xFF, 0xFF, 0xFF, 0xFF,   // tz -1
                               0x01, 0x00, 0x02, 0x00,   // ts 0x00020001
                               0xFE, 0xFF, 0xFF, 0xFF,   // posOffset -2
                               0x05, 0x00, 0x00, 0x00};  // codec 5, two zero bytes
    CDataHdr h;
    ASSERT_TRUE(h.parse(bytes, sizeof bytes));
    EXPECT_EQ(h.ch(), 3);
    // Type 0x11 has both the key bit 0x01 and the audio bit 0x10 set, so both questions are
    // answered with yes.
    EXPECT_TRUE(h.isKeyFrame());
    EXPECT_TRUE(h.hasAudio());
    EXPECT_EQ(h.res(), 10);
    EXPECT_EQ(h.ips(), 20);
    EXPECT_EQ(h.event(), 0x1001);
    EXPECT_EQ(h.frameIdx(), 0x1234);
    EXPECT_EQ(h.size(), 1024u);
    EXPECT_EQ(h.offset(), 0x12345678u);
    EXPECT_EQ(h.timeSeconds(), 0x49FB33E3u);
    EXPECT_EQ(h.timeMicroseconds(), 1000000u);
    // tz and posOffset are signed: FF FF FF FF has to come back as -1, not as 4294967295.
    EXPECT_EQ(h.tz(), -1);
    EXPECT_EQ(h.ts(), 0x00020001u);
    EXPECT_EQ(h.posOffset(), -2);
    EXPECT_EQ(h.codec(), 5);
    // The picture size is looked up from the resolution code 10, not stored in the header.
    EXPECT_EQ(h.frameSize().width, 704);
    EXPECT_EQ(h.frameSize().height, 576);

    uint8_t out[40];
    h.serialize(out);
    EXPECT_EQ(0, memcmp(out, bytes, 40));
    // One byte short of a header is refused.
    EXPECT_FALSE(h.parse(bytes, 39));
}

TEST(CDataHdrTest, EarlierThanComparesMilliseconds) {
    CDataHdr a, b;
    // Microseconds are cut to whole milliseconds: 999 adds nothing, 1000 adds one.
    a.setTime(100, 999);   // 100 000 ms
    b.setTime(100, 1000);  // 100 001 ms
    EXPECT_TRUE(a.earlierThan(b));
    EXPECT_FALSE(b.earlierThan(a));
    b.setTime(100, 500);  // same millisecond
    EXPECT_FALSE(a.earlierThan(b));
    EXPECT_FALSE(b.earlierThan(a));
    // 4294967295 seconds are 4294967295000 ms, which needs 64 bits.
    a.setTime(0xFFFFFFFFu, 0);  // no 32-bit overflow in the comparison
    EXPECT_TRUE(b.earlierThan(a));
    // b is still at 100 000 ms, so a wrapped 704 ms would make a look earlier and turn both
    // results round.
    a.setTime(4294968u, 0);  // x 1000 would wrap 32 bits to 704 ms
    EXPECT_TRUE(b.earlierThan(a));
    EXPECT_FALSE(a.earlierThan(b));
}

TEST(CodeTablesTest, ResolutionAndRateCodes) {
    // Codes 7 and 13 have no picture size, yet they keep the interval of their group, 33 ms or 40
    // ms.
    struct {
        int res, w, h, interval;
    } cases[] = {{0, 704, 480, 33},  {1, 704, 240, 33},  {2, 352, 240, 33},  {7, 0, 0, 33},
                 {10, 704, 576, 40}, {11, 704, 288, 40}, {12, 352, 288, 40}, {13, 0, 0, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(media::frameSize(c.res).width, c.w) << c.res;
        EXPECT_EQ(media::frameSize(c.res).height, c.h) << c.res;
        EXPECT_EQ(media::frameIntervalMs(c.res), c.interval) << c.res;
    }
    EXPECT_DOUBLE_EQ(media::framesPerSecond(4), 1.875);
    EXPECT_DOUBLE_EQ(media::framesPerSecond(24), 1.5625);
    // Code 9 gives a rate of 0, so a caller that divides by the rate has to check for it first.
    EXPECT_DOUBLE_EQ(media::framesPerSecond(9), 0.0);
}

}  // namespace
