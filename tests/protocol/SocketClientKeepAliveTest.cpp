// The command connection's keep-alive and the ends of a stream that stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RecordingClients.h"

namespace protocol_test {
namespace {

const Bytes kProbe{9, 0};
const Bytes kReply{10, 0};

using KeepAlive = CommandConnection;

TEST_F(KeepAlive, SilenceBringsAProbeAndAReplyKeepsTheConnection) {
    connectAndLogIn(shortLimits());
    EXPECT_EQ(peer.read(2, 3000), kProbe);
    ASSERT_TRUE(peer.send(kReply));
    // Still there: the next silence brings the next probe, not the end.
    EXPECT_EQ(peer.read(2, 3000), kProbe);
    ASSERT_TRUE(peer.send(kReply));
    EXPECT_EQ(client->log.count("disconnected"), 0);
    EXPECT_TRUE(client->isLoggedIn());
}

TEST_F(KeepAlive, UnansweredProbeEndsTheConnection) {
    connectAndLogIn(shortLimits());
    EXPECT_EQ(peer.read(2, 3000), kProbe);
    expectEnded();
    EXPECT_EQ(client->log.count("disconnected"), 1);
}

TEST_F(KeepAlive, NoProbeWhileTheLastMessageIsRecent) {
    // Default idle threshold (4 s) with a short wait limit: silent waits of
    // 300 ms never find the last message old enough.
    SocketClient::TimeLimits limits = shortLimits();
    limits.idleSeconds = 4;
    connectAndLogIn(limits);
    EXPECT_TRUE(peer.silentFor(1500));
}

TEST_F(KeepAlive, BusySuppressesTheProbeUntilTheReplyArrives) {
    connectAndLogIn(shortLimits());
    EXPECT_EQ(peer.read(2, 3000), kProbe);
    ASSERT_TRUE(peer.send(kReply));

    ASSERT_TRUE(client->sendConfiguration("doc"));
    EXPECT_EQ(peer.read(9), (Bytes{7, 0, 0, 0, 0, 3, 'd', 'o', 'c'}));
    EXPECT_TRUE(client->isBusy());
    EXPECT_TRUE(peer.silentFor(1500)) << "several silent waits, no probe while busy";
    ASSERT_TRUE(peer.send({8, 0, 1}));
    EXPECT_TRUE(client->log.waitFor("configurationSaved:1"));
    EXPECT_FALSE(client->isBusy());
    EXPECT_EQ(peer.read(2, 3000), kProbe) << "probing resumes once the reply cleared busy";
}

// The firmware stream takes the send lock first and marks the connection
// busy when it announces itself. A probe that falls due in between must not
// follow the announcement onto the wire: the probe is decided and sent under
// the reply lock, and the connection's thread does not wait for the stream.
TEST_F(KeepAlive, NoProbeFollowsALongRequestThatWasBeingSent) {
    connectAndLogIn(shortLimits());
    EXPECT_EQ(peer.read(2, 3000), kProbe);
    ASSERT_TRUE(peer.send(kReply));
    {
        SocketClient::SendGuard guard(*client);
        // Several silent wait limits, and a new second, pass meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        ASSERT_TRUE(client->sendUpgradeStart(guard, 10, 0, 20));
    }
    EXPECT_EQ(peer.read(14), (Bytes{103, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 20}));
    EXPECT_TRUE(client->isBusy());
    EXPECT_TRUE(peer.silentFor(1500)) << "a probe went out while busy";
    EXPECT_TRUE(client->isLoggedIn());
}

TEST_F(KeepAlive, MessagesBeforeTheReplyAreHandledAndTheFramingHolds) {
    connectAndLogIn(shortLimits());
    EXPECT_EQ(peer.read(2, 3000), kProbe);
    Bytes burst = alarmInStateMessage(5, 1);
    putBytes(burst, kReply);
    putBytes(burst, alarmInStateMessage(6, 0));
    ASSERT_TRUE(peer.send(burst));
    ASSERT_TRUE(client->log.waitFor("alarmIn"));
    EXPECT_EQ(peer.read(2, 3000), kProbe) << "the connection lives on after the reply";
    ASSERT_TRUE(peer.send(kReply));
    std::lock_guard<std::mutex> guard(client->dataLock);
    ASSERT_EQ(client->alarmIns.size(), 2u);
    EXPECT_EQ(client->alarmIns[0].index, 5);
    EXPECT_TRUE(client->alarmIns[0].active);
    EXPECT_EQ(client->alarmIns[0].extra[15], 0xAF);
    EXPECT_EQ(client->alarmIns[1].index, 6);
    EXPECT_FALSE(client->alarmIns[1].active);
    EXPECT_EQ(client->log.count("disconnected"), 0);
}

TEST_F(KeepAlive, RecordersProbeIsEchoedUnchanged) {
    connectAndLogIn();
    ASSERT_TRUE(peer.send({9, 7}));
    EXPECT_EQ(peer.read(2), (Bytes{9, 7}));
    EXPECT_TRUE(client->log.waitFor("keepAliveEcho"));
}

TEST_F(KeepAlive, PartOfAMessageLostToTheTimeLimitEndsTheConnection) {
    // A header cut after one byte, and a fixed part cut after one byte.
    const Bytes cuts[] = {{124}, {124, 0, 5}};
    for (const Bytes& cut : cuts) {
        ScriptedPeer p;
        RecordingSocketClient cl;
        ASSERT_NO_FATAL_FAILURE(startAndTakeLogin(cl, p, shortLimits()));
        ASSERT_TRUE(p.send(cut));
        Bytes rest;
        EXPECT_TRUE(p.waitClosed(3000, &rest)) << "cut of " << cut.size() << " bytes";
        EXPECT_TRUE(rest.empty()) << "no probe into a broken stream";
        EXPECT_TRUE(cl.log.waitFor("disconnected"));
        EXPECT_EQ(cl.log.count("alarmIn"), 0);
    }
}

}  // namespace
}  // namespace protocol_test
