// Backup and upgrade: the file list and files on the backup connection with
// contents a test can compute, the backup faults, the upgrade's raw mode with
// a digest per file, and the simulated restart.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "SimHarness.h"

namespace {

using namespace simtest;

// The content rule of the simulator's archive, written again from its
// description: byte i of a part is byte i mod 4 of
// mix(i div 4 XOR mix(id1 * 0x9E3779B9 XOR mix(id2 + part * 0x632BE5AB))).
uint32_t mix(uint32_t x) {
    // Each step can be undone on 32 bits, since a shift-and-XOR and a multiplication by an odd
    // number both lose nothing. Different inputs therefore give different outputs, and zero stays
    // zero. The arithmetic must stay unsigned, because the products are meant to wrap.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Hashes the ids and part number into one key, then takes four bytes from each mixed word, lowest
// first: byte 5 is bits 8 to 15 of word 1. A byte depends on its position and never on size, so a
// shorter call gives a prefix of a longer part. The cut and stall tests rely on that.
Bytes expectedPart(int part, uint32_t id1, uint32_t id2, size_t size) {
    const uint32_t key = mix((id1 * 0x9E3779B9u) ^ mix(id2 + uint32_t(part) * 0x632BE5ABu));
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(mix(uint32_t(i / 4) ^ key) >> (8 * (i % 4)));
    return out;
}

// One 16-byte unit is there from the start and another is added at each full 65536 bytes: 100
// gives 16, 65536 and 70000 both give 32.
uint32_t expectedIndexLength(uint32_t size) {
    return 16 * (1 + size / 65536);
}

// Both ends of the range go highest byte first, at offsets 4 and 8. A range of 0 to 0xFFFFFFFF
// leaves no file out.
Bytes listRequest(uint32_t from, uint32_t to) {
    return {139,
            0,
            0,
            0,
            uint8_t(from >> 24),
            uint8_t(from >> 16),
            uint8_t(from >> 8),
            uint8_t(from),
            uint8_t(to >> 24),
            uint8_t(to >> 16),
            uint8_t(to >> 8),
            uint8_t(to)};
}

// Only three bytes stand before the first id here, against four in the list request, so the ids
// sit at offsets 3 and 7.
Bytes fileRequest(uint32_t id1, uint32_t id2) {
    return {141,
            0,
            0,
            uint8_t(id1 >> 24),
            uint8_t(id1 >> 16),
            uint8_t(id1 >> 8),
            uint8_t(id1),
            uint8_t(id2 >> 24),
            uint8_t(id2 >> 16),
            uint8_t(id2 >> 8),
            uint8_t(id2)};
}

// The member order is the order of the fields in a list answer; entriesOf fills this by position,
// so the two must change together.
struct Entry {
    uint32_t id1, id2, start, end, size;
};

// Entries begin after the 8-byte fixed part and take 21 bytes each, of which the first is skipped.
// An incomplete entry at the end is dropped without an error, so callers check the count
// themselves.
std::vector<Entry> entriesOf(const Message& m) {
    std::vector<Entry> out;
    for (size_t at = 8; at + 21 <= m.bytes.size(); at += 21)
        out.push_back({be32(m.bytes, at + 1), be32(m.bytes, at + 5), be32(m.bytes, at + 9),
                       be32(m.bytes, at + 13), be32(m.bytes, at + 17)});
    return out;
}

// A simulator with a command session and its backup connection.
struct Backup {
    // Members are destroyed in reverse order, so both connections go before the simulator they
    // talk to.
    Simulator sim;
    Session session;
    Client backup;
    // The steps depend on each other: the port needs a started simulator, and the backup login
    // needs the session's login id. The chain stops at the first failure, so byte 22 is looked at
    // only once a login answer has arrived. Requests then go out on the session's command
    // connection and their answers are read from backup.
    bool open(const std::string& scenario) {
        Message m;
        return sim.start({}, scenario) && openSession(sim.port(), &session) &&
               openSecondary(sim.port(), 4, session.loginId, &backup, &m) && m.bytes[22] != 0;
    }
};

TEST(SimBackup, TheListIsTheScenariosFilesWithinTheAskedRange) {
    Backup b;
    ASSERT_TRUE(
        b.open("[BACKUP]\nfiles = 4\nsizes = 5000,2000000\nid1 = 7\nid2 = 100\n"
               "start = 1700000000\nlength = 60\n"));
    Message m;
    ASSERT_TRUE(b.session.command.send(listRequest(0, 0xFFFFFFFF)));
    ASSERT_TRUE(b.backup.read(&m));
    ASSERT_EQ(m.type, 140);
    EXPECT_EQ(m.bytes[3], 0);
    ASSERT_EQ(be32(m.bytes, 4), 4u);
    const auto all = entriesOf(m);
    ASSERT_EQ(all.size(), 4u);
    // The two sizes repeat over the four files. An end time is the file's last second, so a
    // 60-second file ends at start + 59 and the next one begins a second later.
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(all[k].id1, 7u);
        EXPECT_EQ(all[k].id2, 100 + k);
        EXPECT_EQ(all[k].start, 1700000000 + 60 * k);
        EXPECT_EQ(all[k].end, 1700000000 + 60 * k + 59);
        EXPECT_EQ(all[k].size, k % 2 ? 2000000u : 5000u);
    }
    // Only the files overlapping the range.
    ASSERT_TRUE(b.session.command.send(listRequest(1700000070, 1700000130)));
    ASSERT_TRUE(b.backup.read(&m));
    const auto some = entriesOf(m);
    // Counting from 1700000000, the files cover 0-59, 60-119, 120-179 and 180-239. The range
    // 70-130 starts inside the second and ends inside the third, so touching the range is enough
    // and lying wholly within it is not required.
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].id2, 101u);
    EXPECT_EQ(some[1].id2, 102u);
}

TEST(SimBackup, FilesCarryTheDataAndIndexPartsTheIdsDetermine) {
    Backup b;
    ASSERT_TRUE(b.open("[BACKUP]\nfiles = 2\nsizes = 70000,100\n"));
    // The first size passes 65536 and so has a 32-byte index; the second has the minimum of 16.
    for (const auto& [id2, size] : {std::pair<uint32_t, uint32_t>{12, 70000}, {13, 100}}) {
        ASSERT_TRUE(b.session.command.send(fileRequest(3, id2)));
        Message m;
        ASSERT_TRUE(b.backup.read(&m));
        ASSERT_EQ(m.type, 142);
        EXPECT_EQ(m.bytes[3], 0);
        EXPECT_EQ(be32(m.bytes, 4), 3u);
        EXPECT_EQ(be32(m.bytes, 8), id2);
        // The lengths are fatal checks because the slices below are cut by them. The last slice
        // runs to the end of the message, so surplus bytes would fail the comparison too.
        ASSERT_EQ(be32(m.bytes, 12), size);
        ASSERT_EQ(be32(m.bytes, 16), expectedIndexLength(size));
        EXPECT_EQ(Bytes(m.bytes.begin() + 20, m.bytes.begin() + 20 + size),
                  expectedPart(1, 3, id2, size));
        EXPECT_EQ(Bytes(m.bytes.begin() + 20 + size, m.bytes.end()),
                  expectedPart(2, 3, id2, expectedIndexLength(size)));
    }
}

// A busy answer announces a count or lengths but carries nothing after its
// fixed part: the next answer starts right after it.
TEST(SimBackup, BusyAnswersCarryNothingAfterTheirFixedPart) {
    Backup b;
    ASSERT_TRUE(b.open("[BACKUP]\nlistStatus = 2\nfileStatus = 1\nsizes = 300\n"));
    ASSERT_TRUE(b.session.command.send(listRequest(0, 0xFFFFFFFF)));
    ASSERT_TRUE(b.session.command.send(fileRequest(3, 12)));
    ASSERT_TRUE(b.session.command.send(listRequest(0, 0xFFFFFFFF)));
    // The reads are raw and exactly as long as the fixed parts. Had the first answer carried
    // entries, the second read would start with them and its type would not be 142.
    Bytes first(8), second(20), third(8);
    ASSERT_EQ(b.backup.socket().recvPacket(first.data(), 8), 8);
    ASSERT_EQ(b.backup.socket().recvPacket(second.data(), 20), 20);
    ASSERT_EQ(b.backup.socket().recvPacket(third.data(), 8), 8);
    EXPECT_EQ(first, (Bytes{140, 0, 0, 2, 0, 0, 0, 3}));
    EXPECT_EQ(second[0], 142);
    EXPECT_EQ(second[3], 1);
    EXPECT_EQ(be32(second, 12), 300u);
    EXPECT_EQ(third, first);
    // Nothing follows the third answer that could expose trailing bytes, so silence is the check
    // for it.
    EXPECT_TRUE(b.backup.silentFor(0.3));
}

TEST(SimBackup, ACutEndsTheConnectionInsideTheDataPart) {
    Backup b;
    ASSERT_TRUE(b.open("[BACKUP]\nsizes = 100000\ncutFile = 2\ncutAt = 5000\n"));
    Message m;
    ASSERT_TRUE(b.session.command.send(fileRequest(3, 12)));
    ASSERT_TRUE(b.backup.read(&m)) << "the first answer is whole";
    ASSERT_TRUE(b.session.command.send(fileRequest(3, 13)));
    Bytes got;
    uint8_t buffer[4096];
    b.backup.socket().setTimeout(5, 0);
    for (;;) {
        // Reading single bytes counts exactly up to the cut, with no block left partly filled when
        // the connection ends.
        const int n = b.backup.socket().recvPacket(buffer, 1);
        if (n != 1) break;
        got.push_back(buffer[0]);
    }
    // The 20-byte fixed part comes on top of the 5000, so cutAt counts data bytes only.
    ASSERT_EQ(got.size(), 20u + 5000u);
    EXPECT_EQ(Bytes(got.begin() + 20, got.end()), expectedPart(1, 3, 13, 5000));
}

TEST(SimBackup, AStallInsideAFileStaysBelowTwoSeconds) {
    Backup b;
    ASSERT_TRUE(
        b.open("[BACKUP]\nsizes = 50000\nstallFile = 1\nstallAt = 1000\n"
               "stallSeconds = 1.5\n"));
    ASSERT_TRUE(b.session.command.send(fileRequest(3, 12)));
    // Takes everything before the stall, so that the next byte is the first one held back.
    Bytes head(20 + 1000);
    ASSERT_EQ(b.backup.socket().recvPacket(head.data(), unsigned(head.size())), int(head.size()));
    const auto before = std::chrono::steady_clock::now();
    uint8_t next = 0;
    ASSERT_EQ(b.backup.socket().recvPacket(&next, 1), 1);
    const double gap =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    // The clock starts only after the head has been read, when part of the 1.5 seconds may be
    // gone, hence the loose lower bound.
    EXPECT_GT(gap, 0.9);
    EXPECT_LT(gap, 1.9) << "well below the client's 2-second limit";
    // Data byte 1000 must follow directly: the pause neither drops nor repeats anything.
    EXPECT_EQ(next, expectedPart(1, 3, 12, 1001)[1000]);
}

TEST(SimBackup, TheScenarioRefusesAStallAsLongAsTheClientsLimit) {
    for (const char* bad :
         {"[BACKUP]\nstallSeconds = 2\n", "[BACKUP]\nstallSeconds = 0\n", "[BACKUP]\nsizes = 1,x\n",
          "[BACKUP]\nbogus = 1\n", "[UPGRADE]\nreboot = -1\n",
          "[UPGRADE]\nresultDelay = 601\n"}) {
        // A new simulator for each scenario, since each must fail to start and also exit with a
        // non-zero code. A stall of exactly 2 or exactly 0 is refused, so both bounds are
        // exclusive.
        Simulator sim;
        EXPECT_FALSE(sim.start({}, bad)) << bad;
        EXPECT_NE(sim.stop(), 0) << bad;
    }
}

// The journal's lines of one type, as text.
std::vector<std::string> journalLines(const std::string& path, const std::string& needle) {
    // A file that cannot be opened gives an empty list, which lets a caller poll before the
    // journal exists.
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

// The digest comes from the sha256sum command, independent of the simulator's own; its output
// begins with the 64 hex digits.
std::string sha256Of(const Bytes& bytes) {
    veyra_test::TempDir dir;
    veyra_test::writeFile(dir.file("f"), std::string(bytes.begin(), bytes.end()));
    const auto r = veyra_test::runCommand({"sha256sum", dir.file("f")});
    return r.out.substr(0, 64);
}

Bytes upgradeStart(uint32_t firmware, uint32_t kernel, uint32_t third) {
    Bytes b = {103, 0};
    // Sizes go highest byte first: 70001 becomes 0, 1, 0x11, 0x71. The shift count must be signed,
    // or the loop would never end.
    for (uint32_t v : {firmware, kernel, third})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    return b;
}

TEST(SimUpgrade, EachFileIsJournalledWithItsDigestInOrder) {
    Simulator sim;
    ASSERT_TRUE(sim.start({"--journal", sim.journalPath()}));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The files follow each other with no separator, so only the announced sizes divide them. The
    // different patterns make a misplaced boundary or swapped order change the digests.
    Bytes firmware(250000), kernel(70001);
    for (size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = uint8_t(i * 13 + 1);
    for (size_t i = 0; i < kernel.size(); ++i)
        kernel[i] = uint8_t(i * 5 + 9);
    ASSERT_TRUE(s.command.send(upgradeStart(250000, 70001, 0)));
    ASSERT_TRUE(s.command.send(firmware));
    ASSERT_TRUE(s.command.send(kernel));
    Message m;
    // The journal is read only after the result has arrived, so this test needs no polling.
    ASSERT_TRUE(s.command.read(&m));
    ASSERT_EQ(m.type, 104);
    const auto lines = journalLines(sim.journalPath(), "\"sha256\"");
    // The third size is zero and leaves no line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"status\": 1, \"size\": 250000"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"sha256\": \"" + sha256Of(firmware) + "\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"status\": 2, \"size\": 70001"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"sha256\": \"" + sha256Of(kernel) + "\""), std::string::npos);
}

TEST(SimUpgrade, AStreamCutShortIsJournalledWithoutADigestAndNoLaterFile) {
    Simulator sim;
    ASSERT_TRUE(sim.start({"--journal", sim.journalPath()}));
    {
        Session s;
        ASSERT_TRUE(openSession(sim.port(), &s));
        ASSERT_TRUE(s.command.send(upgradeStart(1000, 500, 0)));
        ASSERT_TRUE(s.command.send(Bytes(300, 1)));
    }  // the client goes away
    std::vector<std::string> lines;
    // No reply marks the moment the line is written, so the journal is polled, for about 5 seconds
    // at most.
    for (int i = 0; i < 100 && lines.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lines = journalLines(sim.journalPath(), "\"sha256\"");
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"status\": 1, \"size\": 300"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"sha256\": \"\""), std::string::npos);
}

TEST(SimUpgrade, TheResultComesItsDelayAfterTheLastByte) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[UPGRADE]\nresultDelay = 1.2\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    ASSERT_TRUE(s.command.send(upgradeStart(10, 0, 0)));
    ASSERT_TRUE(s.command.send(Bytes(10, 2)));
    const auto sent = std::chrono::steady_clock::now();
    Message m;
    ASSERT_TRUE(s.command.read(&m));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(m.type, 104);
    // The delay may already be running when send returns, so slightly under 1.2 seconds is
    // accepted.
    EXPECT_GE(waited, 1.1);
    EXPECT_LT(waited, 3.0);
}

TEST(SimUpgrade, ARebootEndsEveryConnectionAndRefusesNewOnesForItsDelay) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[UPGRADE]\nreboot = 1.5\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    ASSERT_TRUE(s.command.send(upgradeStart(10, 0, 0)));
    ASSERT_TRUE(s.command.send(Bytes(10, 2)));
    Message m;
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 104);
    const auto result = std::chrono::steady_clock::now();
    EXPECT_TRUE(s.command.closedWithin(2.0));
    Session early;
    EXPECT_FALSE(openSession(sim.port(), &early)) << "still away";
    // The wait is measured from the result, so time spent above counts towards it; 2.1 seconds
    // leaves 0.6 beyond the delay.
    while (std::chrono::steady_clock::now() - result < std::chrono::milliseconds(2100))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Session back;
    ASSERT_TRUE(openSession(sim.port(), &back));
    EXPECT_TRUE(back.accepted());
}

}  // namespace
