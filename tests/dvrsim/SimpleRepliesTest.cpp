// Search, minute-map, PTZ, image, backup and upgrade requests get their
// simplest valid replies.
#include <gtest/gtest.h>

#include "SimHarness.h"

namespace {

using namespace simtest;

// The archive is switched off in the scenario, because the default one has recordings and the
// replies would not be empty.
TEST(SimpleReplies, SearchRequestsSayThereIsNothingRecorded) {
    Simulator sim;
    ASSERT_TRUE(sim.start({"--model", "2"}, "[ARCHIVE]\nenable = 0\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Message m;
    // 0x07E8 is 2024. The reply repeats 2024 and 5, and its remaining 31 bytes must all be zero,
    // meaning nothing was found.
    ASSERT_TRUE(s.command.send({41, 0, 0, 0x07, 0xE8, 0x00, 0x05}));
    ASSERT_TRUE(s.command.read(&m));
    ASSERT_EQ(m.type, 42);
    EXPECT_EQ(be16(m.bytes, 3), 2024);
    EXPECT_EQ(be16(m.bytes, 5), 5);
    EXPECT_EQ(Bytes(m.bytes.begin() + 7, m.bytes.end()), Bytes(31, 0));

    ASSERT_TRUE(s.command.send({43, 0, 0, 0, 0x07, 0xE8, 0x00, 0x05, 0x00, 0x09}));
    // One request with channel 0 is answered by a message per camera, in order. All eight must be
    // read here, or the next read would return a leftover 44 instead of the 46.
    for (int channel = 1; channel <= 8; ++channel) {  // model 2: eight cameras
        ASSERT_TRUE(s.command.read(&m));
        ASSERT_EQ(m.type, 44);
        EXPECT_EQ(m.bytes[2], channel);
        EXPECT_EQ(be16(m.bytes, 8), 9);
    }
    ASSERT_TRUE(
        s.command.send({45, 0, 0, 0, 0, 0, 0x07, 0xE8, 0, 5, 0, 9, 0, 13, 0, 45, 0, 7, 0, 0}));
    ASSERT_TRUE(s.command.read(&m));
    ASSERT_EQ(m.type, 46);
    EXPECT_EQ(m.status, 0);
    EXPECT_LT(m.bytes[2], 17);
    EXPECT_NE(m.bytes[19], 0) << "no data";

    // Each request with the type of the reply it must get. Only the reply of type 48 carries a
    // length, which is 0 here as nothing follows.
    const std::pair<Bytes, uint8_t> others[] = {
        {{47, 0, 0, 0}, 48}, {{49, 0, 0}, 50}, {{51, 0, 2}, 52}};
    for (const auto& [request, reply] : others) {
        ASSERT_TRUE(s.command.send(request));
        ASSERT_TRUE(s.command.read(&m));
        EXPECT_EQ(m.type, reply);
        if (reply == 48) {
            EXPECT_EQ(m.status, 22) << "no data";
            EXPECT_EQ(be32(m.bytes, 4), 0u);
        }
    }
}

TEST(SimpleReplies, DeviceRequestsAreConfirmed) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Message m;
    ASSERT_TRUE(s.command.send({61, 0, 3, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 62);
    ASSERT_TRUE(s.command.send({101, 0, 2, 52, 70, 54}));
    ASSERT_TRUE(s.command.read(&m));
    // The reply repeats the request's bytes, with just the type changed from 101 to 102.
    EXPECT_EQ(m.bytes, (Bytes{102, 0, 2, 52, 70, 54}));
    ASSERT_TRUE(s.command.send({25, 0, 1}));  // a frame acknowledgement has no reply
    ASSERT_TRUE(s.command.send({1, 0}));
    // Covers both messages sent above: neither the acknowledgement nor the type 1 message may
    // bring an answer.
    EXPECT_TRUE(s.command.silentFor(0.3));
}

// Requests 139 and 141 go out on the command connection and are answered on the backup connection,
// while 143 is answered where it was sent. Reading from the wrong one would wait until the time
// limit.
TEST(SimpleReplies, BackupAnswersComeOnTheBackupConnection) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Client backup;
    Message m;
    ASSERT_TRUE(openSecondary(sim.port(), 4, s.loginId, &backup, &m));
    // The two four-byte values, 0x60000000 and 0x61000000, are a time span in seconds since 1970;
    // both ends fall in 2021.
    ASSERT_TRUE(s.command.send({139, 0, 0, 0, 0x60, 0, 0, 0, 0x61, 0, 0, 0}));
    ASSERT_TRUE(backup.read(&m));
    EXPECT_EQ(m.type, 140);
    EXPECT_EQ(be32(m.bytes, 4), 0u) << "no files in 2021";
    ASSERT_TRUE(s.command.send({141, 0, 0, 0, 0, 0, 3, 0, 0, 0, 12}));
    ASSERT_TRUE(backup.read(&m));
    ASSERT_EQ(m.type, 142);
    // The reply repeats the two numbers of the request, 3 and 12, so a client can match it to what
    // it asked for.
    EXPECT_EQ(be32(m.bytes, 4), 3u);
    EXPECT_EQ(be32(m.bytes, 8), 12u);
    EXPECT_EQ(be32(m.bytes, 12), 40960u) << "the default archive's first file";
    ASSERT_TRUE(s.command.send({143, 0}));
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 144);
}

TEST(SimpleReplies, UpgradeTakesTheAnnouncedBytesThenAnswers) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[GENERAL]\nupgradeResult = 3\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The announced sizes are big-endian: 0x012C = 300, then 50, then 0, so 350 raw bytes must
    // follow before the simulator answers.
    ASSERT_TRUE(s.command.send({103, 0, 0, 0, 0x01, 0x2C, 0, 0, 0, 50, 0, 0, 0, 0}));
    ASSERT_TRUE(s.command.send(Bytes(250, 0xAB)));  // not yet all 350 bytes
    // With 250 of 350 bytes sent an answer would be too early; the 100 below complete the count.
    EXPECT_TRUE(s.command.silentFor(0.5));
    ASSERT_TRUE(s.command.send(Bytes(100, 0xCD)));
    Message m;
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 104);
    // The result is the upgradeResult set in the scenario.
    EXPECT_EQ(m.bytes[2], 3);
    // An ordinary request after the upload shows that the count was exact: one byte too many or
    // too few would break the reading of this message.
    ASSERT_TRUE(s.command.send({5, 0}));
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 6) << "the raw bytes were not taken for messages";
}

}  // namespace
