// Fault injections: each is opt-in and shows on the wire as described.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "SimHarness.h"

namespace {

using namespace simtest;
using Clock = std::chrono::steady_clock;

// The live connection of a session that asked for channel 1 before it opened.
bool openLiveOnOne(Connected* f, const std::string& scenario) {
    // The live request goes out before the live connection opens, so frames can follow its login
    // result at once. Faults on this connection count that result as message 1. The && chain stops
    // at the first step that fails.
    Message result;
    return f->sim.start({}, scenario) && openSession(f->sim.port(), &f->session) &&
           f->session.accepted() && liveRequest(f->session, true, 1) &&
           openSecondary(f->sim.port(), 1, f->session.loginId, &f->secondary, &result) &&
           result.bytes[22] != 0;
}

TEST(Faults, CloseAfterEndsTheConnectionOnceThatManyMessagesWentOut) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\ncommand.closeAfter = 2\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));  // type 2 and type 4 arrive
    EXPECT_TRUE(s.accepted());
    // The result of this send is ignored, since the simulator may already have closed the
    // connection.
    s.command.send({5, 0});
    EXPECT_TRUE(s.command.closedWithin(5)) << "no document: closed after two messages";
}

TEST(Faults, SilenceHoldsTheStreamForItsSeconds) {
    Connected f;
    // Four messages are the login result and three frames, so the gap falls within the ten frames
    // read below.
    ASSERT_TRUE(openLiveOnOne(&f, "[FAULTS]\nlive.silenceAfter = 4\nlive.silenceSeconds = 1.5\n"));
    Frame fr;
    auto last = Clock::now();
    double longest = 0;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(readFrame(f.secondary, &fr));
        const auto now = Clock::now();
        // The longest gap between two frames is kept; ordinary gaps are far shorter than the 1.5
        // seconds of silence.
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    }
    // 1.3 rather than 1.5 leaves room for timing jitter, as the clock is read only after a frame
    // has arrived.
    EXPECT_GE(longest, 1.3) << "frames stopped for the silence";
    EXPECT_LT(longest, 5.0) << "and came back";
}

TEST(Faults, HalfHeaderThenSilenceKeepsTheConnectionOpen) {
    Connected f;
    ASSERT_TRUE(openLiveOnOne(&f, "[FAULTS]\nlive.halfHeaderAfter = 2\n"));
    Frame fr;
    ASSERT_TRUE(readFrame(f.secondary, &fr));  // login result, then one whole frame
    uint8_t part[12];
    // The bytes are taken straight from the socket, because readFrame would wait for the rest of
    // the header. 25 / 2 rounds down to 12.
    ASSERT_EQ(f.secondary.socket().recvPacket(part, 12), 12) << "half of the 25-byte frame header";
    EXPECT_EQ(part[0], 26);
    EXPECT_TRUE(f.secondary.silentFor(2.0)) << "then nothing";
    EXPECT_FALSE(f.secondary.closedWithin(0.5)) << "and the connection stays open";
}

TEST(Faults, OversizeLengthFieldsTakeTheirDefaultOrGivenLength) {
    struct Case {
        const char* scenario;
        uint32_t length;
    };
    // The first case leaves the length out and gets the default 512001; the second gives
    // 4294967295, the largest value that 32 bits hold.
    const Case cases[] = {
        {"[FAULTS]\nevent.oversizeAfter = 1\n", 512001},
        {"[FAULTS]\nevent.oversizeAfter = 1\nevent.oversizeLength = 4294967295\n", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Simulator sim;
        ASSERT_TRUE(sim.start({}, c.scenario));
        Session s;
        ASSERT_TRUE(openSession(sim.port(), &s));
        Client events;
        Message result;
        ASSERT_TRUE(openSecondary(sim.port(), 3, s.loginId, &events, &result));
        // 22 bytes are the fixed part of a type 82 notice. The scenario has no events, so the
        // notice comes from the fault itself.
        Bytes fixed(22);
        ASSERT_EQ(events.socket().recvPacket(fixed.data(), 22), 22);
        EXPECT_EQ(fixed[0], 82);
        EXPECT_EQ(be32(fixed, 14), c.length) << "text length field";
        EXPECT_TRUE(events.silentFor(1.0)) << "nothing follows";
    }

    // On the live connection: a frame header announcing one byte more than
    // the client's 414 720.
    Connected f;
    ASSERT_TRUE(openLiveOnOne(&f, "[FAULTS]\nlive.oversizeAfter = 1\n"));
    Bytes header(25);
    // With a count of 1 the fault strikes right after the login result, so the first header on the
    // connection is the oversize one. Its length is in the last four of the 25 bytes.
    ASSERT_EQ(f.secondary.socket().recvPacket(header.data(), 25), 25);
    EXPECT_EQ(header[0], 26);
    EXPECT_EQ(be32(header, 21), 414721u);
}

TEST(Faults, UnknownTypeComesBeforeTheNextMessage) {
    Simulator sim;
    ASSERT_TRUE(
        sim.start({}, "[FAULTS]\ncommand.unknownTypeAfter = 1\ncommand.unknownType = 203\n"));
    // The login is done by hand here because the stray message comes between the description and
    // the login result, in the middle of what openSession does.
    Client c;
    ASSERT_TRUE(c.connect(sim.port()));
    ASSERT_TRUE(c.send(loginRequest("Admin", "00000000", 0)));
    Message m;
    ASSERT_TRUE(c.read(&m));
    EXPECT_EQ(m.type, 2);
    uint8_t header[2];
    // Just two bytes are taken, so the next read starts exactly at the type byte of the login
    // result.
    ASSERT_EQ(c.socket().recvPacket(header, 2), 2);
    EXPECT_EQ(header[0], 203);
    ASSERT_TRUE(c.read(&m));
    EXPECT_EQ(m.type, 4) << "then the login result as usual";
}

TEST(Faults, DescriptionCanCarryVersionTwoAndModelTen) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\nprotocolVersion = 2\nmodelCode = 10\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    EXPECT_EQ(be16(s.description.bytes, 26), 2);
    EXPECT_EQ(be32(s.description.bytes, 22), 10u);
}

TEST(Faults, SlowSenderTricklesItsMessages) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\ncommand.slowBytesPerSecond = 40000\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The clock starts after the login, so only the document's own sending time is measured.
    const auto start = Clock::now();
    ASSERT_TRUE(s.command.send({5, 0}));
    Message m;
    ASSERT_TRUE(s.command.readType(6, &m));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The document should take its size divided by 40000 seconds, and 70 percent of that is
    // enough: 20000 bytes should take 0.5 seconds and must take more than 0.35.
    EXPECT_GT(seconds, 0.7 * double(m.bytes.size()) / 40000) << m.bytes.size() << " bytes";
}

TEST(Faults, CutSendsHalfOfTheNextMessageAndEndsTheConnection) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\ncommand.cutAfter = 1\n"));
    Client c;
    ASSERT_TRUE(c.connect(sim.port()));
    ASSERT_TRUE(c.send(loginRequest("Admin", "00000000", 0)));
    Message m;
    ASSERT_TRUE(c.read(&m));
    EXPECT_EQ(m.type, 2) << "the description goes out whole";
    uint8_t result[28];
    // All 28 bytes are asked for, so getting 14 shows that the stream ended there and isn't merely
    // slow.
    EXPECT_EQ(c.socket().recvPacket(result, sizeof result), 14)
        << "half of the 28-byte login result, then the end of the stream";
    EXPECT_EQ(result[0], 4);
}

TEST(Faults, GarbageComesBetweenWholeMessages) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\ncommand.garbageAfter = 1\ncommand.garbageBytes = 300\n"));
    Client c;
    ASSERT_TRUE(c.connect(sim.port()));
    ASSERT_TRUE(c.send(loginRequest("Admin", "00000000", 0)));
    Message m;
    ASSERT_TRUE(c.read(&m));
    EXPECT_EQ(m.type, 2);
    Bytes noise(300);
    // Exactly the 300 bytes of noise must be taken out; one more or less and the next read would
    // start off a message boundary.
    ASSERT_EQ(c.socket().recvPacket(noise.data(), 300), 300);
    std::set<uint8_t> distinct(noise.begin(), noise.end());
    // 300 evenly random bytes give about 177 distinct values out of 256, so 100 is a wide margin,
    // while a short repeated pattern stays far below it.
    EXPECT_GT(distinct.size(), 100u) << "noise, not a pattern";
    ASSERT_TRUE(c.read(&m));
    EXPECT_EQ(m.type, 4) << "then the login result as usual";
}

TEST(Faults, StopReadingHangsTheConnectionThenEndsIt) {
    Simulator sim;
    ASSERT_TRUE(
        sim.start({}, "[FAULTS]\ncommand.stopReadingAfter = 3\ncommand.stopReadingSeconds = 2\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));  // two messages read: the login and its ack
    ASSERT_TRUE(s.command.send({5, 0}));
    Message m;
    ASSERT_TRUE(s.command.readType(6, &m)) << "the third message is still answered";
    const auto start = Clock::now();
    ASSERT_TRUE(s.command.send({9, 0}));
    // 1.2 seconds lie inside the two seconds of not reading, so the connection must still be open
    // and merely quiet.
    EXPECT_TRUE(s.command.silentFor(1.2)) << "no echo: the recorder no longer reads";
    EXPECT_TRUE(s.command.closedWithin(4)) << "and ends the connection after its seconds";
    // The lower bound shows that the connection was held for its seconds and not closed early; 1.8
    // leaves slack for timers.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 1.8);
}

TEST(Faults, RestartsEndEverySessionAgainAndAgain) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\nrestartEvery = 1.5\nrestartSeconds = 1\n"));
    for (int round = 0; round < 2; ++round) {
        // A login goes through once the recorder is back.
        auto s = std::make_unique<Session>();
        const auto until = Clock::now() + std::chrono::seconds(5);
        // Attempts fail while the recorder is away for its second; the five-second limit keeps a
        // recorder that stays away from hanging the test.
        while (!(openSession(sim.port(), s.get()) && s->accepted()) && Clock::now() < until) {
            s = std::make_unique<Session>();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(s->accepted()) << "round " << round;
        const auto loggedIn = Clock::now();
        EXPECT_TRUE(s->command.closedWithin(4)) << "the restart ends the session, round " << round;
        // Restarts come every 1.5 seconds, so a session should end within about that time; 3.0
        // allows for delay.
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - loggedIn).count(), 3.0);
        // While it is away, a connection is closed at once.
        Client away;
        // Being unable to connect is fine too while the recorder is away, so only a connection
        // that does open is checked.
        if (away.connect(sim.port(), 1)) {
            EXPECT_TRUE(away.closedWithin(1.0));
        }
    }
}

TEST(Faults, NoneIsActiveWithoutAScenario) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    EXPECT_EQ(be16(s.description.bytes, 26), 1);
    EXPECT_EQ(be32(s.description.bytes, 22), 6u);
    // Together with the two login messages this makes five sent and five read, past the counts at
    // which the command faults above strike.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.command.send({5, 0}));
        Message m;
        ASSERT_TRUE(s.command.read(&m));
        EXPECT_EQ(m.type, 6);
    }
}

}  // namespace
