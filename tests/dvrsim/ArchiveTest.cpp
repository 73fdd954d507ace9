// The recorder's archive: what the scenario records, the calendar and the
// minute maps, and the GOP blocks a search sends — their layout by model,
// their order by direction, the fast kinds, the statuses — with the
// pictures decoded by libavcodec and read by the time stamp they carry.
#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "MediaOracle.h"
#include "SimHarness.h"
#include "dvrsim/Scenario.h"
#include "support/TempDir.h"
#include "support/ArchiveScenario.h"

namespace {

using namespace simtest;

// Camera 1 on 2025-03-10 from 10:00 to 10:03 (type 1, with motion 2 over
// 10:01); camera 3 from 10:02 to 10:04 (alarm, 4); at 7.5 frames a second:
// GOPs of 8 frames.
const std::string kArchive = testsupport::archiveScenario(
    "2025-03-10", {{1, "10:00", "10:03", 1}, {1, "10:01", "10:02", 2}, {3, "10:02", "10:04", 4}});

// Local calendar time to Unix seconds through mktime, in the time zone of the test process. The -1
// in tm_isdst lets the library decide whether summer time applies on that date; a fixed 0 would
// shift summer times by an hour.
uint32_t localTime(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return uint32_t(mktime(&t));
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234. The caller must make sure that at + 1 is still
// inside b.
uint16_t le16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
// Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Message 45 with the start position. Unlike the little-endian blocks, its date and time fields
// are two bytes each with the high byte first: 2025 is 0x07E9 and goes out as 7, 233. The other
// fields stay below 256, so their high byte is a constant 0. The kind is byte 3 and the direction
// byte 18.
Bytes searchStart(uint8_t kind, int y, int mo, int d, int h, int mi, int s, bool backward) {
    return {45,
            0,
            0,
            kind,
            0,
            0,
            uint8_t(y >> 8),
            uint8_t(y),
            0,
            uint8_t(mo),
            0,
            uint8_t(d),
            0,
            uint8_t(h),
            0,
            uint8_t(mi),
            0,
            uint8_t(s),
            uint8_t(backward ? 1 : 0),
            0};
}

// One frame of a GOP block as its slot and payload say.
struct BlockFrame {
    // Copied from the slot as it stands. The tests expect type 0x01 for the key frame that leads a
    // GOP and 0x02 for the frames after it.
    uint8_t ch = 0, type = 0, res = 0, ips = 0;
    uint16_t event = 0, index = 0;
    uint32_t seconds = 0, micros = 0;
    // Decides how the payload is read: 2 is what decodeBlock() takes, 5 is what model 4 sends,
    // with a picture header in front.
    uint16_t codec = 0;
    Bytes payload;
};

// The header of a block and its frames in slot order. The channel counts from 0 here, while the
// messages that carry blocks count from 1, so camera 3 has ch 2.
struct Block {
    uint8_t ch = 0;
    uint16_t event = 0;
    uint32_t start = 0, size = 0;
    int i = 0, p = 0;
    std::vector<BlockFrame> frames;
};

// Reads a GOP block of the compact (models 1 to 3) or padded (4 to 9)
// layout, as the recorder's block layouts are written down.
bool parseBlock(const Bytes& b, bool padded, Block* out, std::string* why) {
    // Both layouts leave room for 30 slots between the header and the first payload: 52 + 30 * 40
    // = 1252 and 512 + 30 * 512 = 15872.
    const size_t slots = padded ? 512 : 52, stride = padded ? 512 : 40;
    const size_t payloads = padded ? 15872 : 1252;
    // Has to come before the header is read, as le16 and le32 do not check their offsets.
    if (b.size() < payloads) {
        *why = "short block";
        return false;
    }
    // The padded header keeps the channel apart at byte 48. Its start, counts and size each lie 4
    // bytes earlier than in the compact one.
    if (padded) {
        out->event = le16(b, 0);
        out->start = le32(b, 4);
        out->i = b[20];
        out->p = b[21];
        out->size = le32(b, 24);
        out->ch = b[48];
    } else {
        out->ch = b[0];
        out->event = le16(b, 2);
        out->start = le32(b, 8);
        out->i = b[24];
        out->p = b[25];
        out->size = le32(b, 28);
    }
    // Slots hold sizes but no offsets that are read here. Payloads follow each other without gaps,
    // so the place of one is the sum of all sizes before it and the slots must be walked in order.
    size_t at = payloads;
    for (int f = 0; f < out->i + out->p; ++f) {
        const size_t s = slots + size_t(f) * stride;
        BlockFrame fr;
        fr.ch = b[s];
        fr.type = b[s + 1];
        fr.res = b[s + 2];
        fr.ips = b[s + 3];
        fr.event = le16(b, s + 4);
        fr.index = le16(b, s + 6);
        const uint32_t size = le32(b, s + 8);
        fr.seconds = le32(b, s + 16);
        fr.micros = le32(b, s + 20);
        fr.codec = le16(b, s + 36);
        // Checked before the copy, which would otherwise read beyond the vector when a slot's size
        // is too large.
        if (at + size > b.size()) {
            *why = "a payload passes the block's end";
            return false;
        }
        fr.payload.assign(b.begin() + long(at), b.begin() + long(at + size));
        at += size;
        out->frames.push_back(std::move(fr));
    }
    // The sizes must use up the block exactly, so a wrong size in any slot shows up here even if
    // every payload stayed inside.
    if (at != b.size()) {
        *why = "bytes after the last payload";
        return false;
    }
    return true;
}

// The stamp of an archive picture (luma plane): 40 blocks along the bottom.
bool readStamp(const Bytes& luma, int width, int height, uint32_t* seconds, int* frame) {
    const int w = std::max(4, width / 44), h = std::max(8, height / 30);
    const int left = (width - 40 * w) / 2, top = height - 2 * h;
    // Forty bits, the highest first, each sampled at the middle of its block, where coding blur
    // from the neighbours matters least. The upper 32 are the seconds and the lower 8 the frame
    // number: 0x6403 reads as second 100, frame 3.
    uint64_t v = 0;
    for (int i = 0; i < 40; ++i)
        v = v << 1 | (luma[size_t((top + h / 2) * width + left + i * w + w / 2)] > 128 ? 1 : 0);
    *seconds = uint32_t(v >> 8);
    *frame = int(v & 0xFF);
    return true;
}

// Decodes a block's coding-2 frames (8-byte prefix, then Annex B).
bool decodeBlock(const Block& block, Gray* out, std::string* error) {
    // The units keep their slot order because later frames build on the key frame. Every payload
    // must have at least 8 bytes, as the copy starts behind the prefix.
    std::vector<Bytes> units;
    for (const BlockFrame& f : block.frames)
        units.emplace_back(f.payload.begin() + 8, f.payload.end());
    return decodeH264(units, out, error);
}

// A running simulator and a session with it. The session is declared last and so destroyed first,
// while the simulator still exists.
struct Search {
    Simulator sim;
    Session s;
    // The simulator has to start first, since the session needs its port; if that fails, no
    // session is tried.
    bool open(const std::string& model, const std::string& scenario = kArchive) {
        return sim.start({"--model", model}, scenario) && openSession(sim.port(), &s);
    }
    // Sends a data request and reads the 48s it brings (one per camera, or
    // one 22): blocks by 1-based channel, statuses by channel.
    bool data(int cameras, std::map<int, Bytes>* blocks, std::map<int, int>* statuses,
              bool backward = false) {
        // The direction travels with every data request, so a backward search must pass `backward`
        // each time and not only in its start message.
        if (!s.command.send({47, 0, 0, uint8_t(backward ? 1 : 0)})) return false;
        // False means only that sending or reading failed. A camera without data is still a
        // success, with its status in the map and no block, so callers compare the statuses
        // themselves.
        for (int c = 0; c < cameras; ++c) {
            Message m;
            if (!s.command.readType(48, &m)) return false;
            (*statuses)[m.bytes[2]] = m.status;
            // Status 22 comes once for all cameras, so waiting for the remaining replies would run
            // into a failed read.
            if (m.status == 22) return true;
            if (m.status == 0) (*blocks)[m.bytes[2]] = Bytes(m.bytes.begin() + 8, m.bytes.end());
        }
        return true;
    }
};

TEST(Archive, CalendarMarksAndMinuteMapsFollowTheRecordings) {
    Search f;
    ASSERT_TRUE(f.open("1"));
    Message m;
    ASSERT_TRUE(f.s.command.send({41, 0, 0, 0x07, 0xE9, 0, 3}));
    ASSERT_TRUE(f.s.command.readType(42, &m));
    // Day d is at byte 6 + d, so only byte 16 may be set for 10 March. Days without recordings are
    // checked too.
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(m.bytes[size_t(6 + d)] != 0, d == 10) << "day " << d;
    ASSERT_TRUE(f.s.command.send({43, 0, 0, 0, 0x07, 0xE9, 0, 3, 0, 10}));
    std::map<int, Bytes> maps;
    for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(f.s.command.readType(44, &m));
        // A 10-byte head and one 12-byte entry for each of the 1440 minutes of a day: 10 + 1440 *
        // 12 = 17290.
        ASSERT_EQ(m.bytes.size(), 17290u);
        maps[m.bytes[2]] = Bytes(m.bytes.begin() + 10, m.bytes.end());
    }
    // The type recorded in a minute, or -1 when byte 0 of its entry is zero. 10:01 is minute 601,
    // so its entry starts at 7212. The hour and minute inside the entry are checked for empty
    // minutes as well.
    auto record = [&](int ch, int hour, int minute) {
        const Bytes& map = maps[ch];
        const size_t at = size_t(hour * 60 + minute) * 12;
        EXPECT_EQ(map[at + 2], hour);
        EXPECT_EQ(map[at + 3], minute);
        return map[at] ? int(be16(map, at + 10)) : -1;
    };
    // A recording covers its first minute but not its end: 10:00 to 10:03 fills 10:00, 10:01 and
    // 10:02. Where two overlap their types are combined, 1 | 2 = 3.
    EXPECT_EQ(record(1, 9, 59), -1);
    EXPECT_EQ(record(1, 10, 0), 1);
    EXPECT_EQ(record(1, 10, 1), 3) << "motion during continuous recording";
    EXPECT_EQ(record(1, 10, 2), 1);
    EXPECT_EQ(record(1, 10, 3), -1);
    EXPECT_EQ(record(3, 10, 3), 4);
    EXPECT_EQ(record(2, 10, 1), -1);
    EXPECT_EQ(record(4, 23, 59), -1);
}

TEST(Archive, TheStandardDaysSpanAFewDaysWithAGapAndEveryType) {
    dvrsim::Scenario defaults = dvrsim::defaultScenario();
    const dvrsim::LocalDate first = defaults.archive.firstDay;
    Search f;
    ASSERT_TRUE(f.open("1", "[ARCHIVE]\nfirstDay = 2025-02-27\n"));
    // The days: 27 and 28 February, no recordings on 1 March, then 2 March.
    Message m;
    ASSERT_TRUE(f.s.command.send({41, 0, 0, 0x07, 0xE9, 0, 2}));
    ASSERT_TRUE(f.s.command.readType(42, &m));
    // Day 1 is byte 7, so 27 and 28 February are at offsets 26 and 27 from it. Byte 9 in the next
    // reply is 3 March, one day past the four.
    EXPECT_NE(m.bytes[7 + 26], 0);
    EXPECT_NE(m.bytes[7 + 27], 0);
    ASSERT_TRUE(f.s.command.send({41, 0, 0, 0x07, 0xE9, 0, 3}));
    ASSERT_TRUE(f.s.command.readType(42, &m));
    EXPECT_EQ(m.bytes[7], 0) << "a day without recordings";
    EXPECT_NE(m.bytes[8], 0);
    EXPECT_EQ(m.bytes[9], 0);
    ASSERT_TRUE(f.s.command.send({43, 0, 0, 0, 0x07, 0xE9, 0, 2, 0, 27}));
    // Counted over the four cameras together, so a type passes if any one of them has it. Combined
    // types count under their own number.
    std::map<int, int> types;  // type -> minutes
    int gaps = 0;
    for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(f.s.command.readType(44, &m));
        for (int i = 0; i < 1440; ++i) {
            const size_t at = 10 + size_t(i) * 12;
            if (m.bytes[at])
                ++types[be16(m.bytes, at + 10)];
            else
                ++gaps;
        }
    }
    for (int type : {1, 2, 3, 4, 8})
        EXPECT_GT(types[type], 0) << "type " << type;
    EXPECT_GT(gaps, 0);
    // Without a first day the days end the day before the simulator started.
    const time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    struct tm t {};
    t.tm_year = first.year - 1900;
    t.tm_mon = first.month - 1;
    // mktime carries a day past the end of the month into the next one, so 29 + 4 in a 30-day
    // month becomes the 3rd. Noon keeps a summer time change from moving the date.
    t.tm_mday = first.day + 4;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    mktime(&t);
    EXPECT_EQ(t.tm_mday, today.tm_mday);
    EXPECT_EQ(defaults.archive.days, 4);
}

TEST(Archive, ForwardSearchSendsEachCamerasNextGopWithItsPictures) {
    Search f;
    ASSERT_TRUE(f.open("1"));
    Message m;
    // Starting at 10:00:58 lets three requests cross 10:01:00, where the motion recording sets in,
    // so the event changes within the loop.
    ASSERT_TRUE(f.s.command.send(searchStart(0, 2025, 3, 10, 10, 0, 58, false)));
    ASSERT_TRUE(f.s.command.readType(46, &m));
    ASSERT_EQ(m.status, 0);
    // A zero status only says that the request was accepted; whether anything was found is in byte
    // 19.
    ASSERT_EQ(m.bytes[19], 0) << "recordings found";
    uint32_t expected = localTime(2025, 3, 10, 10, 0, 58);
    for (int request = 0; request < 3; ++request, ++expected) {
        std::map<int, Bytes> blocks;
        std::map<int, int> statuses;
        ASSERT_TRUE(f.data(4, &blocks, &statuses));
        EXPECT_EQ(statuses, (std::map<int, int>{{1, 0}, {2, 1}, {3, 0}, {4, 1}}))
            << "status 1 where a camera has nothing";
        Block b;
        std::string why;
        ASSERT_TRUE(parseBlock(blocks[1], false, &b, &why)) << why;
        EXPECT_EQ(b.ch, 0);
        EXPECT_EQ(b.start, expected);
        EXPECT_EQ(b.i, 1);
        EXPECT_EQ(b.p, 7);
        // The size field counts the whole block, header and slots included.
        EXPECT_EQ(b.size, 1252 + blocks[1].size() - 1252);
        // Event bits in a block are not the scenario's type numbers: motion is type 2 but bit
        // 0x0001, and alarm is type 4 but bit 0x0002.
        EXPECT_EQ(b.event, expected >= localTime(2025, 3, 10, 10, 1, 0) ? 0x0001 : 0)
            << "motion from 10:01";
        for (size_t i = 0; i < b.frames.size(); ++i) {
            const BlockFrame& fr = b.frames[i];
            EXPECT_EQ(fr.type, i == 0 ? 0x01 : 0x02);
            EXPECT_EQ(fr.seconds, expected) << "every frame of a second carries its time";
            EXPECT_EQ(fr.micros, 0u);
            EXPECT_EQ(fr.codec, 2);
            EXPECT_EQ(fr.res, 2);
            EXPECT_EQ(fr.ips, 2);
            EXPECT_EQ(fr.index, i);
        }
        Gray g;
        ASSERT_TRUE(decodeBlock(b, &g, &why)) << why;
        ASSERT_EQ(g.frames.size(), 8u);
        EXPECT_EQ(g.width, 352);
        // As the eight frames share one time, the frame number in the stamp is what proves that
        // they were decoded in order and none was repeated.
        for (size_t i = 0; i < g.frames.size(); ++i) {
            uint32_t seconds = 0;
            int frame = -1;
            readStamp(g.frames[i], g.width, g.height, &seconds, &frame);
            EXPECT_EQ(seconds, expected);
            EXPECT_EQ(frame, int(i));
        }
        // Camera 3 starts at 10:02: its first GOP is there at once.
        Block c3;
        ASSERT_TRUE(parseBlock(blocks[3], false, &c3, &why)) << why;
        // Each camera advances through its own recordings: while camera 1 is at 10:00:58, camera 3
        // is already at 10:02:00, and both move one second per request.
        EXPECT_EQ(c3.start, localTime(2025, 3, 10, 10, 2, request));
        EXPECT_EQ(c3.event, 0x0002) << "alarm recording";
    }
}

TEST(Archive, BackwardSearchRunsBackAndTheEndSaysNoData) {
    Search f;
    ASSERT_TRUE(f.open("1"));
    Message m;
    ASSERT_TRUE(f.s.command.send(searchStart(0, 2025, 3, 10, 10, 0, 2, true)));
    ASSERT_TRUE(f.s.command.readType(46, &m));
    ASSERT_EQ(m.bytes[19], 0);
    // Three GOPs lie at or before the start position, 10:00:02 itself included; the fourth request
    // below runs off the beginning of the archive.
    for (int second : {2, 1, 0}) {
        std::map<int, Bytes> blocks;
        std::map<int, int> statuses;
        ASSERT_TRUE(f.data(4, &blocks, &statuses, true));
        Block b;
        std::string why;
        ASSERT_TRUE(parseBlock(blocks[1], false, &b, &why)) << why;
        EXPECT_EQ(b.start, localTime(2025, 3, 10, 10, 0, second));
        EXPECT_EQ(b.frames.size(), 8u) << "a GOP's frames stay in their order";
    }
    std::map<int, Bytes> blocks;
    std::map<int, int> statuses;
    ASSERT_TRUE(f.data(4, &blocks, &statuses, true));
    // The end is a single reply with channel 0 in place of one status per camera.
    EXPECT_EQ(statuses, (std::map<int, int>{{0, 22}})) << "nothing more in the archive";
    // Stopped: a data request is not ready for lack of a search.
    ASSERT_TRUE(f.s.command.send({49, 0, 0}));
    ASSERT_TRUE(f.s.command.readType(50, &m));
    // Sent directly because data() would go on reading a reply for each camera after a status
    // other than 22.
    ASSERT_TRUE(f.s.command.send({47, 0, 0, 0}));
    ASSERT_TRUE(f.s.command.readType(48, &m));
    EXPECT_EQ(m.status, 20);
    // Nothing recorded from a position on, and a date that does not exist.
    ASSERT_TRUE(f.s.command.send(searchStart(0, 2025, 3, 10, 11, 0, 0, false)));
    ASSERT_TRUE(f.s.command.readType(46, &m));
    // A start position after the last recording is a valid request that finds nothing, whereas 30
    // February is refused by the status itself.
    EXPECT_EQ(m.status, 0);
    EXPECT_NE(m.bytes[19], 0) << "no data";
    ASSERT_TRUE(f.s.command.send(searchStart(0, 2025, 2, 30, 10, 0, 0, false)));
    ASSERT_TRUE(f.s.command.readType(46, &m));
    EXPECT_EQ(m.status, 2) << "invalid search parameter";
}

TEST(Archive, FastKindsSendThinnerGops) {
    Search f;
    ASSERT_TRUE(f.open("1"));
    Message m;
    ASSERT_TRUE(f.s.command.send(searchStart(0, 2025, 3, 10, 10, 0, 0, false)));
    ASSERT_TRUE(f.s.command.readType(46, &m));
    // A std::map iterates by key, so the kinds run 0, 4, 5 and not as written. The kind changes
    // within the open search, and each round reads the next GOP.
    for (const auto& [kind, frames] : std::map<int, size_t>{{4, 3}, {5, 1}, {0, 8}}) {
        ASSERT_TRUE(f.s.command.send({51, 0, uint8_t(kind)}));
        ASSERT_TRUE(f.s.command.readType(52, &m));
        std::map<int, Bytes> blocks;
        std::map<int, int> statuses;
        ASSERT_TRUE(f.data(4, &blocks, &statuses));
        Block b;
        std::string why;
        ASSERT_TRUE(parseBlock(blocks[1], false, &b, &why)) << why;
        EXPECT_EQ(b.frames.size(), frames) << "kind " << kind;
        EXPECT_EQ(b.frames[0].type, 0x01) << "the key frame leads";
    }
}

TEST(Archive, ModelsFourToNineSendPaddedBlocksOfCodingFive) {
    Search f;
    ASSERT_TRUE(f.open("4"));
    Message m;
    // 10:02:30 lies in the recordings of both cameras, so their first blocks start at the same
    // second.
    ASSERT_TRUE(f.s.command.send(searchStart(0, 2025, 3, 10, 10, 2, 30, false)));
    ASSERT_TRUE(f.s.command.readType(46, &m));
    std::map<int, Bytes> blocks;
    std::map<int, int> statuses;
    ASSERT_TRUE(f.data(4, &blocks, &statuses));
    for (int cam : {1, 3}) {
        Block b;
        std::string why;
        ASSERT_TRUE(parseBlock(blocks[cam], true, &b, &why)) << why;
        EXPECT_EQ(b.ch, cam - 1);
        EXPECT_EQ(b.start, localTime(2025, 3, 10, 10, 2, 30));
        ASSERT_EQ(b.frames.size(), 8u);
        for (const BlockFrame& fr : b.frames) {
            EXPECT_EQ(fr.codec, 5);
            const Bytes& p = fr.payload;
            // A 20-bit length, low byte first, with its top four bits in the lower half of p[2].
            const size_t length = p[0] | p[1] << 8 | (p[2] & 0x0F) << 16;
            // The rounding always adds at least one byte: a length of 100 gives 128, but 128 gives
            // 192. With the 64-byte header those payloads are 192 and 256 bytes.
            EXPECT_EQ(p.size(), 64 + (length + 64) / 64 * 64)
                << "a picture header and padded slices";
        }
        // Slot headers 512 bytes apart.
        EXPECT_EQ(blocks[cam][512 + 512 + 6], 1) << "frame index of slot 1";
    }
}

TEST(Archive, SearchesAreJournalled) {
    // Declared before the simulator so that the directory outlives it.
    veyra_test::TempDir dir;
    const std::string path = dir.file("journal.jsonl");
    Simulator sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--journal", path}, kArchive));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Message m;
    ASSERT_TRUE(s.command.send(searchStart(0, 2025, 3, 10, 10, 0, 0, false)));
    ASSERT_TRUE(s.command.readType(46, &m));
    ASSERT_TRUE(s.command.send({47, 0, 0, 0}));
    // Reading all four replies makes sure they were sent before the stop; cameras 2 and 4 supply
    // the status 1 looked for below.
    for (int c = 0; c < 4; ++c)
        ASSERT_TRUE(s.command.readType(48, &m));
    ASSERT_TRUE(sim.stop() == 0);
    const std::string journal = veyra_test::readFile(path);
    EXPECT_NE(journal.find(R"("conn": "command", "dir": "in", "type": 47)"), std::string::npos);
    EXPECT_NE(journal.find(R"("conn": "command", "dir": "out", "type": 48, "status": 0)"),
              std::string::npos);
    EXPECT_NE(journal.find(R"("type": 48, "status": 1)"), std::string::npos);
}

TEST(ArchiveScenario, KeysAndTheirRefusals) {
    dvrsim::Scenario s;
    std::string error;
    // Every value differs from a plain guess at its default, and the leap day 2024-02-29 is the
    // valid partner of the refused 2023-02-29.
    ASSERT_TRUE(
        dvrsim::parseScenario("[ARCHIVE]\nenable = 0\nfirstDay = 2024-02-29\ndays = 9\n"
                              "resolution = 12\nframeRate = 21\nsameSecondTimes = 0\n"
                              "stampedPictures = 0\n[RECORD+7]\nchannel = 16\n"
                              "day = -2\nfrom = 23:00\nto = 24:00\ntype = 15\n",
                              &s, &error))
        << error;
    EXPECT_FALSE(s.archive.enable);
    EXPECT_EQ(s.archive.firstDay, (dvrsim::LocalDate{2024, 2, 29}));
    EXPECT_EQ(s.archive.days, 9);
    EXPECT_EQ(s.archive.resolution, 12);
    EXPECT_EQ(s.archive.frameRate, 21);
    EXPECT_FALSE(s.archive.sameSecondTimes);
    EXPECT_FALSE(s.archive.stampedPictures);
    ASSERT_EQ(s.archive.records.size(), 1u);
    EXPECT_EQ(s.archive.records[0].channel, 16);
    EXPECT_EQ(s.archive.records[0].fromMinute, 23 * 60);
    // 24:00 is allowed as an end and means minute 1440, one past the last; 24:01 is refused below.
    EXPECT_EQ(s.archive.records[0].toMinute, 1440);
    // A plain number as the day counts from today, so -2 is the day before yesterday.
    EXPECT_EQ(s.archive.records[0].day, dvrsim::localDateFromToday(-2));
    const std::pair<const char*, const char*> bad[] = {
        {"[ARCHIVE]\nfirstDay = 2023-02-29\n", "[ARCHIVE] firstDay"},
        {"[ARCHIVE]\nresolution = 3\n", "[ARCHIVE] resolution"},
        {"[ARCHIVE]\nspeed = 1\n", "[ARCHIVE] speed is not a key"},
        {"[RECORD+1]\nfrom = 10:00\n", "[RECORD+1] day is missing"},
        {"[RECORD+1]\nday = 2025-01-01\nfrom = 10:00\nto = 09:00\n", "[RECORD+1] from"},
        {"[RECORD+1]\nday = 2025-01-01\nto = 24:01\n", "[RECORD+1] to"},
        {"[RECORD+1]\nday = 2025-01-01\ntype = 16\n", "[RECORD+1] type"},
        {"[RECORD+01]\nday = 2025-01-01\n", "[RECORD+01] is not"},
    };
    for (const auto& [text, reason] : bad) {
        EXPECT_FALSE(dvrsim::parseScenario(text, &s, &error)) << text;
        // rfind from position 0 is a prefix test: the error must begin with the section and key,
        // and the wording after that is free.
        EXPECT_EQ(error.rfind(reason, 0), 0u) << error;
    }
}

}  // namespace
