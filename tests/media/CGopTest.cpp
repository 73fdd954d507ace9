/*
 * Exercises the container that holds one group of frames: a header, 30 slots for frame headers and
 * the payloads behind them. Groups are built in three ways: frame by frame with add, from a
 * compact block, and from a padded block whose header and slots sit 512 bytes apart. Helpers write
 * both block forms from the same header and frames, so the tests can demand equal results. The
 * later tests feed in blocks with impossible counts, channels or sizes, and then random ones,
 * which must be refused or stay within their own bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "media/CGop.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Resolution, rate and codec are the same for all frames, so tests differ only in what they pass
// in.
CDataHdr frame(uint8_t type, uint32_t size, uint32_t seconds, uint32_t ts, uint8_t ch = 3) {
    CDataHdr h;
    h.setCh(ch);
    h.setType(type);
    h.setRes(10);
    h.setIps(20);
    h.setSize(size);
    h.setTime(seconds, 0);
    h.setTs(ts);
    h.setCodec(5);
    return h;
}

// Byte i is seed + 7i modulo 256. The callers that build blocks use the frame's index as seed, so
// frame 1 starts 1, 8, 15 and cannot pass for frame 0 with 0, 7, 14.
Bytes payloadOf(uint32_t size, uint8_t seed) {
    Bytes p(size);
    for (uint32_t i = 0; i < size; ++i)
        p[i] = uint8_t(seed + i * 7);
    return p;
}

// The header a recorder sends with frames of these types and sizes.
CGopHdr blockHeader(const std::vector<CDataHdr>& frames, uint8_t ch = 3) {
    CGopHdr h;
    h.setCh(ch);
    h.setResolution(10);
    h.setEvent(0x0001);
    h.setFramerate(20);
    // Start, end and timestamps are fixed and do not follow from the frames, so a test can tell a
    // header that was taken over from one that was counted up. The upper half of the timestamps,
    // 7, is there to be dropped.
    h.setStart(1000);
    h.setEnd(1001);
    h.setStartTs(0x00070005);
    h.setEndTs(0x00070009);
    uint8_t i = 0, p = 0, a = 0;
    uint32_t size = CGopHdr::kEmptyBlockSize;
    for (const auto& f : frames) {
        // The key bit is asked first, so type 0x11 counts as a key frame and not as audio as well;
        // whatever has neither video bit is audio.
        if (f.type() & 1)
            ++i;
        else if (f.type() & 2)
            ++p;
        else
            ++a;
        size += f.size();
    }
    h.setCounts(i, p, 0, a);
    h.setSize(size);
    h.setDiskNo(1);
    h.setBlkGrpNo(2);
    h.setBlkNo(3);
    h.setOffset(4);
    // The interval counts video frames only.
    h.setInterval(uint16_t(i + p));
    h.setCompleted(1);
    h.setHasAudio(a > 0);
    return h;
}

Bytes compactBlock(const CGopHdr& h, const std::vector<CDataHdr>& frames) {
    // Header and slots together take 52 + 30 x 40 = 1252 bytes; the payloads are appended behind
    // them without gaps.
    Bytes b(CGop::kPayloadOffset, 0);
    h.serializeCompact(b.data());
    for (size_t i = 0; i < frames.size(); ++i) {
        // Slot 1 lies at 92. More than 30 frames would run past the slot table.
        frames[i].serialize(b.data() + 52 + 40 * i);
        Bytes p = payloadOf(frames[i].size(), uint8_t(i));
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

Bytes paddedBlock(const CGopHdr& h, const std::vector<CDataHdr>& frames) {
    Bytes b(CGop::kPaddedPayloadOffset, 0xEE);  // bytes the builder must not read
    uint8_t hdr[52];
    h.serialize(hdr);
    // Only 50 of the 52 header bytes are copied, and 38 of the 40 bytes of each slot below. The
    // rest stays 0xEE, so a builder that reads it gets values that fail the comparisons.
    std::memcpy(b.data(), hdr, 50);
    for (size_t i = 0; i < frames.size(); ++i) {
        uint8_t slot[40];
        frames[i].serialize(slot);
        // The header owns the first 512 bytes, so frame 0 starts at 512 and frame 1 at 1024; the
        // payloads begin after 31 such units, at 15872.
        std::memcpy(b.data() + 512 * (i + 1), slot, 38);
        Bytes p = payloadOf(frames[i].size(), uint8_t(i));
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

TEST(CGopHdrTest, ClearedHeaderAndBothByteOrders) {
    CGopHdr fresh;
    EXPECT_EQ(fresh.size(), 1252u);
    EXPECT_EQ(fresh.frameCount(), 0);

    CGopHdr h = blockHeader({frame(1, 10, 1, 1), frame(2, 10, 1, 1)});
    uint8_t buffer[52], compact[52];
    h.serialize(buffer);
    h.serializeCompact(compact);
    EXPECT_EQ(buffer[48], 3);  // ch in the buffer form
    EXPECT_EQ(compact[0], 3);  // ch first in the compact form
    // The size is little endian at byte 28: 1252 + 10 + 10 = 1272, stored as F8 04.
    EXPECT_EQ(compact[28] | compact[29] << 8, 1272);
    CGopHdr a, b;
    ASSERT_TRUE(a.parse(buffer, 52));
    ASSERT_TRUE(b.parseCompact(compact, 52));
    EXPECT_EQ(a, h);
    EXPECT_EQ(b, h);
    // Only the low 16 bits of the timestamps count.
    EXPECT_EQ(a.startTs(), 5);
    EXPECT_EQ(a.endTs(), 9);
    // The buffer form carries 50 bytes of content, so 49 are too few; the compact form needs all
    // 52.
    EXPECT_FALSE(a.parse(buffer, 49));
    EXPECT_FALSE(b.parseCompact(compact, 51));
}

TEST(CGopTest, AddCountsFramesAndLaysThemOut) {
    CGop gop(100000);
    EXPECT_EQ(gop.frameCount(), 0);
    EXPECT_EQ(gop.dataPos(), 1252u);
    EXPECT_EQ(gop.header().size(), 1252u);

    // The payloads add up to 100 + 200 + 300 + 64 + 5 = 669, the amount by which size and data
    // position must grow.
    const std::vector<CDataHdr> frames = {frame(0x01, 100, 500, 7), frame(0x02, 200, 501, 8),
                                          frame(0x02, 300, 502, 9), frame(0x10, 64, 503, 10),
                                          frame(0x11, 5, 504, 11)};
    for (size_t i = 0; i < frames.size(); ++i) {
        Bytes p = payloadOf(frames[i].size(), uint8_t(i));
        ASSERT_EQ(gop.add(frames[i], p.data(), p.size()), 0);
    }
    const CGopHdr& h = gop.header();
    EXPECT_EQ(h.I(), 2);  // 0x11 counts as a key frame only
    EXPECT_EQ(h.P(), 2);
    EXPECT_EQ(h.A(), 1);
    // Two key and two P frames; the audio frame is left out.
    EXPECT_EQ(h.interval(), 4);
    // Start comes from the first frame added and end from the last, whatever their types.
    EXPECT_EQ(h.start(), 500u);
    EXPECT_EQ(h.end(), 504u);
    EXPECT_EQ(h.startTs(), 7);
    EXPECT_EQ(h.endTs(), 11);
    EXPECT_EQ(h.size(), 1252u + 669);
    EXPECT_EQ(h.ch(), 3);
    EXPECT_EQ(h.resolution(), 10);
    EXPECT_EQ(h.framerate(), 20);
    EXPECT_EQ(gop.dataPos(), 1252u + 669);

    // The buffer's head is the header, the slots hold the frame headers.
    CGopHdr stored;
    ASSERT_TRUE(stored.parse(gop.data(), 52));
    EXPECT_EQ(stored, h);
    // Each offset is the previous one plus the previous size: 1252 + 100 = 1352, then 1552, 1852
    // and 1916.
    const uint64_t offsets[] = {1252, 1352, 1552, 1852, 1916};
    for (int i = 0; i < 5; ++i) {
        CDataHdr f;
        const uint8_t* p = nullptr;
        ASSERT_TRUE(gop.frame(i, &f, &p)) << i;
        EXPECT_EQ(f, frames[size_t(i)]);
        EXPECT_EQ(gop.frameOffset(i), offsets[i]);
        EXPECT_EQ(p, gop.data() + offsets[i]);
        EXPECT_EQ(Bytes(p, p + f.size()), payloadOf(f.size(), uint8_t(i)));
    }
}

TEST(CGopTest, RefusedAddsChangeNothing) {
    // Each case fills a gop with 10-byte frames and then offers one frame too many. In the
    // capacity case the payload would start at 1262 and end at 1362, one byte past the 1361
    // available. The slot case has only 20 video frames, so it is the total of 30 slots that
    // refuses the next one.
    struct Case {
        const char* what;
        int videoFramesFirst;
        int audioFramesFirst;
        CDataHdr next;
        size_t capacity;
        size_t given;
    };
    const Case cases[] = {
        {"31st video frame", 30, 0, frame(0x02, 10, 9, 9), 100000, 10},
        {"31st slot", 20, 10, frame(0x10, 10, 9, 9), 100000, 10},
        {"payload past capacity", 1, 0, frame(0x01, 100, 9, 9), 1252 + 10 + 99, 100},
        {"fewer payload bytes than size", 1, 0, frame(0x01, 100, 9, 9), 100000, 99},
    };
    for (const auto& c : cases) {
        CGop gop(c.capacity);
        Bytes p = payloadOf(10, 1);
        for (int i = 0; i < c.videoFramesFirst; ++i)
            ASSERT_EQ(gop.add(frame(i == 0 ? 1 : 2, 10, 1, 1), p.data(), 10), 0) << c.what;
        for (int i = 0; i < c.audioFramesFirst; ++i)
            ASSERT_EQ(gop.add(frame(0x10, 10, 1, 1), p.data(), 10), 0) << c.what;
        const CGopHdr before = gop.header();
        const size_t pos = gop.dataPos();
        // The whole buffer is kept, not just the used part, so a refused payload that was half
        // copied would be noticed too.
        const Bytes image(gop.data(), gop.data() + gop.capacity());
        Bytes big = payloadOf(uint32_t(c.given), 9);
        EXPECT_EQ(gop.add(c.next, big.data(), big.size()), -1) << c.what;
        EXPECT_EQ(gop.header(), before) << c.what;
        EXPECT_EQ(gop.dataPos(), pos) << c.what;
        EXPECT_EQ(Bytes(gop.data(), gop.data() + gop.capacity()), image) << c.what;
    }
    // The payload that fills the buffer to its last byte is taken.
    CGop full(1252 + 10 + 100);
    Bytes p = payloadOf(10, 1);
    ASSERT_EQ(full.add(frame(0x01, 10, 1, 1), p.data(), p.size()), 0);
    Bytes last = payloadOf(100, 2);
    // 1262 + 100 = 1362 is exactly the capacity, so the limit itself still counts as inside.
    EXPECT_EQ(full.add(frame(0x02, 100, 2, 2), last.data(), last.size()), 0);
    EXPECT_EQ(full.dataPos(), full.capacity());
}

TEST(CGopTest, PaddedBlockPayloadsFollowEachOther) {
    const std::vector<CDataHdr> frames = {frame(1, 100, 10, 1), frame(2, 200, 11, 2),
                                          frame(2, 300, 12, 3)};
    CGopHdr h = blockHeader(frames);
    Bytes block = paddedBlock(h, frames);
    auto gop = CGop::fromPaddedBlock(block.data(), block.size());
    ASSERT_TRUE(gop);
    // The payloads move from 15872 in the block to 1252 in the gop, and the gaps between the slots
    // disappear.
    EXPECT_EQ(gop->frameOffset(0), 1252u);
    EXPECT_EQ(gop->frameOffset(1), 1352u);
    EXPECT_EQ(gop->frameOffset(2), 1552u);
    // Every field comes from the block's header, not from the counting.
    EXPECT_EQ(gop->header(), h);
    EXPECT_EQ(gop->frameCount(), 3);
}

TEST(CGopTest, CompactAndPaddedBlocksGiveEqualGops) {
    // The audio frame has no payload at all, so it and the frame behind it share the offset 2255.
    const std::vector<CDataHdr> frames = {frame(1, 1000, 10, 1), frame(2, 3, 11, 2),
                                          frame(0x10, 0, 11, 2), frame(2, 4096, 12, 3)};
    CGopHdr h = blockHeader(frames);
    Bytes compact = compactBlock(h, frames);
    Bytes padded = paddedBlock(h, frames);
    auto a = CGop::fromCompactBlock(compact.data(), compact.size());
    auto b = CGop::fromPaddedBlock(padded.data(), padded.size());
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(a->header().ch(), 3);
    // The channel sits in byte 48 of the buffer form, although the compact block has it in byte 0.
    EXPECT_EQ(a->data()[48], 3);
    // The compact block's slots and payloads are taken over byte for byte.
    EXPECT_EQ(0, memcmp(a->data() + 52, compact.data() + 52, compact.size() - 52));

    // With room behind the block, a frame added later goes behind the frames
    // taken over instead of over frame 0.
    compact.resize(compact.size() + 100, 0);
    auto roomy = CGop::fromCompactBlock(compact.data(), compact.size());
    ASSERT_TRUE(roomy);
    Bytes p = payloadOf(7, 9);
    // The seven bytes fit into the 100 added above; the frame becomes number 4, behind the four
    // taken over.
    ASSERT_EQ(roomy->add(frame(2, 7, 13, 4), p.data(), p.size()), 0);
    CDataHdr f;
    const uint8_t* data = nullptr;
    ASSERT_TRUE(roomy->frame(0, &f, &data));
    EXPECT_EQ(f, frames[0]);
    ASSERT_TRUE(roomy->frame(4, &f, &data));
    EXPECT_EQ(roomy->frameOffset(4), 1252u + 1000 + 3 + 0 + 4096);
    EXPECT_EQ(Bytes(data, data + 7), p);
}

TEST(CGopTest, HostileBlocksAreRefused) {
    const std::vector<CDataHdr> frames = {frame(1, 100, 10, 1), frame(2, 200, 11, 2)};
    struct Case {
        const char* what;
        CGopHdr header;
        std::vector<CDataHdr> slots;
        long trim;  // bytes cut from the block's end
    };
    CGopHdr tooMany = blockHeader(frames);
    // 20 + 10 + 0 + 1 = 31, one more than there are slots.
    tooMany.setCounts(20, 10, 0, 1);
    CGopHdr bCounted = blockHeader(frames);
    // 1 + 1 + 29 = 31: the B count has to be part of the sum, or this header would pass as two
    // frames.
    bCounted.setCounts(1, 1, 29, 0);
    // Channels run from 0 to 15, so 16 is the first one refused.
    CGopHdr channel16 = blockHeader(frames, 16);
    CGopHdr channel255 = blockHeader(frames, 255);
    std::vector<CDataHdr> huge = frames;
    // Added to the offset 1352 in 32 bits, this size would wrap to 1336 and seem to end inside the
    // block; the check has to be made in a wider type or by subtraction.
    huge[1].setSize(0xFFFFFFF0u);
    const Case cases[] = {
        {"31 frames", tooMany, frames, 0},
        {"B frames push the count past 30", bCounted, frames, 0},
        {"channel 16", channel16, frames, 0},
        {"channel 255", channel255, frames, 0},
        {"payload passes the end", blockHeader(frames), frames, 1},
        {"size wraps 32 bits", blockHeader(frames), huge, 0},
    };
    for (const auto& c : cases) {
        // Both blocks are built from the honest frames, because a payload of the claimed size
        // would take about 4 GB; only the slots are replaced afterwards.
        Bytes compact = compactBlock(c.header, frames);
        Bytes padded = paddedBlock(c.header, frames);
        // Rewrite the slots (a slot may claim more than the block holds).
        for (size_t i = 0; i < c.slots.size(); ++i) {
            c.slots[i].serialize(compact.data() + 52 + 40 * i);
            uint8_t slot[40];
            c.slots[i].serialize(slot);
            std::memcpy(padded.data() + 512 * (i + 1), slot, 38);
        }
        compact.resize(compact.size() - size_t(c.trim));
        padded.resize(padded.size() - size_t(c.trim));
        EXPECT_EQ(CGop::fromCompactBlock(compact.data(), compact.size()), nullptr) << c.what;
        EXPECT_EQ(CGop::fromPaddedBlock(padded.data(), padded.size()), nullptr) << c.what;
    }
    // One byte less than header and slots need, so there is no full slot table to read.
    Bytes shortBlock(1251, 0);
    EXPECT_EQ(CGop::fromCompactBlock(shortBlock.data(), shortBlock.size()), nullptr);
    EXPECT_EQ(CGop::fromPaddedBlock(shortBlock.data(), shortBlock.size()), nullptr);
}

TEST(CGopTest, RandomBlocksNeverReadOutside) {
    // Blocks of random bytes with plausible counts: whatever is built must
    // hand out only frames that lie inside it (ASan watches the reads).
    std::mt19937 rng(7);
    int built = 0;
    for (int round = 0; round < 400; ++round) {
        // The rounds alternate between the two layouts.
        const bool padded = round % 2;
        Bytes block(size_t(padded ? 15872 : 1252) + rng() % 3000);
        for (auto& b : block)
            b = uint8_t(rng());
        // Small counts and sizes, so that some blocks are whole.
        const size_t countAt = padded ? 20 : 24;
        // Each of the four counts is 0 to 8, so the sum can reach 32 and some blocks are refused
        // for it.
        for (int k = 0; k < 4; ++k)
            block[countAt + size_t(k)] = uint8_t(rng() % 9);
        // Channels 16 to 19 turn up as well and must be refused.
        block[padded ? 48 : 0] = uint8_t(rng() % 20);
        const size_t stride = padded ? 512 : 40;
        for (int i = 0; i < 30; ++i) {
            uint8_t* slot = block.data() + (padded ? 512 : 52) + stride * size_t(i);
            // Bytes 8 to 11 of a slot are its payload size, little endian. These values give at
            // most 127 + 256 = 383 bytes, small enough for some blocks to hold all their payloads
            // and large enough for others to fall short.
            slot[8] = uint8_t(rng() % 128);
            slot[9] = uint8_t(rng() % 2);
            slot[10] = slot[11] = 0;
        }
        auto gop = padded ? CGop::fromPaddedBlock(block.data(), block.size())
                          : CGop::fromCompactBlock(block.data(), block.size());
        if (!gop) continue;
        ++built;
        EXPECT_LT(gop->header().ch(), 16);
        EXPECT_LE(gop->frameCount(), 30);
        for (int i = 0; i < gop->frameCount(); ++i) {
            CDataHdr f;
            const uint8_t* p = nullptr;
            ASSERT_TRUE(gop->frame(i, &f, &p));
            // The volatile sink keeps the compiler from dropping the reads, which are the point of
            // the loop.
            volatile uint8_t sink = 0;
            for (uint32_t k = 0; k < f.size(); ++k)
                sink = sink + p[k];
        }
    }
    // If every block had been refused, the loop above would have checked nothing and still passed.
    EXPECT_GT(built, 0);
}

}  // namespace
