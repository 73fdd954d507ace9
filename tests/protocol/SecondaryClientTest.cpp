// The live, audio and event connections against scripted peers.
#include <gtest/gtest.h>

#include "RecordingClients.h"

namespace protocol_test {
namespace {

// Drives the live, audio and event clients over loopback connections, each against a ScriptedPeer
// that sends exact bytes as the recorder. The tests log in through connectSecondary, send a
// scripted burst in one piece and then wait on the client's log before they look at results.
// Stored frames, notices and calls are read under dataLock. A check that something did not happen
// comes after a wait for a later entry, often "ended", because only then has the client passed the
// bytes in question. The login id has four different bytes, so a wrong byte order on the wire
// would show.
constexpr uint32_t kLoginId = 0x0A0B0C0D;

// Connects `client` to a fresh peer and completes its login.
template <class Client>
void connectSecondary(Client& client, ScriptedPeer& peer, bool accept = true) {
    // This returns before the peer accepts or answers: the listening socket completes the TCP
    // handshake by itself, so one thread can play both sides in this order.
    ASSERT_TRUE(client.connect("127.0.0.1", peer.port(), "viewer", "pw", kLoginId));
    ASSERT_TRUE(peer.accept());
    // The login must be taken off the stream in full, or later reads and silence checks would meet
    // its bytes. The login id fills the last four, offsets 42 to 45, high byte first.
    Bytes login = peer.read(46);
    ASSERT_EQ(login.size(), 46u);
    EXPECT_EQ(login[0], 3);
    EXPECT_EQ((Bytes(login.begin() + 42, login.end())), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
    ASSERT_TRUE(peer.send(loginResultMessage(accept)));
    // The reply is handled asynchronously. Waiting for its log entry lets a test check the login
    // state or send further messages as soon as this returns.
    ASSERT_TRUE(client.log.waitFor(accept ? "loginAccepted" : "loginRefused"));
}

TEST(LiveConnection, FramesReachTheHookWithTheirHeaderFields) {
    ScriptedPeer peer;
    RecordingLiveClient live;
    connectSecondary(live, peer);
    EXPECT_TRUE(live.isLoggedIn());

    Bytes payload(1000);
    // The values wrap at 256 and neighbours differ, so a payload copied from a shifted position
    // would not compare equal.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 3);
    Bytes burst =
        liveFrameMessage(20, 3, 0x11, 10, 5, 0x1001, 0x49FB33E3, 999999, 0xFFFFFFFF, payload);
    // The missing payload is what gets this frame dropped. Codec 0 alone does not: the silence
    // test below sends codec 0 with one byte and expects the hook.
    putBytes(burst, liveFrameMessage(1, 4, 0x02, 2, 0, 0, 1, 2, 3, {}));  // dropped
    putBytes(burst, liveFrameMessage(4, 15, 0x02, 2, 2, 0, 1, 2, 3, {7, 8}));
    ASSERT_TRUE(peer.send(burst));
    // Messages are handled in order, so once the second logged frame is there, the empty one
    // between them has been passed over and the count of 2 below is final.
    ASSERT_TRUE(live.log.waitForCount("liveFrame", 2));

    std::lock_guard<std::mutex> guard(live.dataLock);
    ASSERT_EQ(live.frames.size(), 2u);
    CDataHdr expected;
    expected.setCh(3);
    expected.setType(0x11);
    expected.setRes(10);
    expected.setIps(20);
    expected.setEvent(0x1001);
    expected.setSize(1000);
    expected.setTime(0x49FB33E3, 999999);
    // The zone field goes out as 0xFFFFFFFF and is read as a signed 32-bit value, hence -1.
    expected.setTz(-1);
    expected.setCodec(5);
    EXPECT_EQ(live.frames[0].header, expected) << "frameIdx, offset, ts and posOffset stay 0";
    EXPECT_EQ(live.frames[0].payload, payload);
    EXPECT_EQ(live.frames[1].header.ch(), 15);
    EXPECT_EQ(live.frames[1].header.ips(), 4);
    EXPECT_EQ(live.frames[1].payload, (Bytes{7, 8}));
}

TEST(LiveConnection, ConnectWhenLoggedInSendsNothing) {
    ScriptedPeer peer;
    RecordingLiveClient live;
    connectSecondary(live, peer);
    // A repeated connect reports success without a second login; 46 further bytes would break the
    // silence checked next.
    EXPECT_TRUE(live.connect("127.0.0.1", peer.port(), "viewer", "pw", kLoginId));
    EXPECT_TRUE(peer.silentFor(200));
}

TEST(LiveConnection, SilenceKeepsItAndOtherTypesOrARefusalEndIt) {
    {
        ScriptedPeer peer;
        RecordingLiveClient live;
        live.setReceiveLimitForTest(200);
        connectSecondary(live, peer);
        // 800 ms spans several receive limits of 200 ms, so the limit must expire between messages
        // without ending the connection. The frame sent next proves that it still reads.
        EXPECT_TRUE(peer.silentFor(800)) << "no keep-alive on this connection";
        ASSERT_TRUE(peer.send(liveFrameMessage(0, 0, 1, 0, 0, 0, 0, 0, 0, {1})));
        EXPECT_TRUE(live.log.waitFor("liveFrame"));
        // A server description is a valid message elsewhere, but not a type this connection takes.
        ASSERT_TRUE(peer.send(serverInfoMessage(3)));
        EXPECT_TRUE(live.log.waitFor("ended"));
        EXPECT_TRUE(peer.waitClosed());
        EXPECT_FALSE(live.isLoggedIn());
    }
    {
        ScriptedPeer peer;
        RecordingLiveClient live;
        connectSecondary(live, peer, false);
        EXPECT_TRUE(live.log.waitFor("ended"));
        EXPECT_FALSE(live.isLoggedIn());
    }
}

TEST(AudioConnection, BlocksAreReadEmptyOnesDroppedAndALiveFrameEndsIt) {
    ScriptedPeer peer;
    RecordingAudioClient audio;
    connectSecondary(audio, peer);
    auto audioMessage = [](const Bytes& data) {
        Bytes b{28, 0, 1};
        put32(b, 2);
        put32(b, 3);
        put32(b, 4);
        put32(b, uint32_t(data.size()));
        putBytes(b, data);
        return b;
    };
    // The exact log below covers all three messages: no entry for the empty block, one for the 640
    // bytes, and "ended" for the live frame, a type that does not belong here.
    Bytes burst = audioMessage({});
    putBytes(burst, audioMessage(Bytes(640, 0x55)));
    putBytes(burst, liveFrameMessage(0, 0, 1, 0, 0, 0, 0, 0, 0, {1}));
    ASSERT_TRUE(peer.send(burst));
    EXPECT_TRUE(audio.log.waitFor("ended"));
    EXPECT_EQ(audio.log.all(), (std::vector<std::string>{"loginAccepted", "audio:640", "ended"}));
}

TEST(SecondaryConnections, LengthsBeyondCapacityEndThemCleanly) {
    Bytes frame = liveFrameMessage(0, 0, 1, 0, 0, 0, 0, 0, 0, {});
    // Offsets 21 to 24 hold the payload length, high byte first. 0x00065401 is 414721, one more
    // than 720 x 576 = 414720.
    frame[21] = 0;
    frame[22] = 0x06;
    frame[23] = 0x54;
    frame[24] = 0x01;  // 414 721
    // These 64 bytes are a small part of what is announced, and the peer keeps the connection
    // open, so the end has to come from the client.
    frame.insert(frame.end(), 64, 'x');
    Bytes audio{28, 0, 0};
    put32(audio, 0);
    put32(audio, 0);
    put32(audio, 0);
    put32(audio, 102401);
    audio.insert(audio.end(), 64, 'x');
    {
        ScriptedPeer peer;
        RecordingLiveClient live;
        connectSecondary(live, peer);
        ASSERT_TRUE(peer.send(frame));
        EXPECT_TRUE(live.log.waitFor("ended"));
        EXPECT_EQ(live.log.count("liveFrame"), 0);
    }
    {
        ScriptedPeer peer;
        RecordingAudioClient client;
        connectSecondary(client, peer);
        ASSERT_TRUE(peer.send(audio));
        EXPECT_TRUE(client.log.waitFor("ended"));
        EXPECT_EQ(client.log.all(), (std::vector<std::string>{"loginAccepted", "ended"}));
    }
    // The first pair adds up to 512001. The second wraps to 1 in 32-bit arithmetic, so a check on
    // a 32-bit sum would let it through.
    for (auto [n1, n2] : {std::pair<uint32_t, uint32_t>{512000, 1}, {0xFFFFFFFF, 2}}) {
        ScriptedPeer peer;
        RecordingEventClient events;
        connectSecondary(events, peer);
        Bytes notice{82, 0, 0, 1, 0, 119, 0, 0, 0, 0, 0, 0, 0, 0};
        put32(notice, n1);
        put32(notice, n2);
        notice.insert(notice.end(), 64, 'x');
        ASSERT_TRUE(peer.send(notice));
        EXPECT_TRUE(events.log.waitFor("ended"));
        EXPECT_EQ(events.log.count("eventNotice"), 0) << n1 << " + " << n2;
    }
}

TEST(EventConnection, AShortMessageEndsItWithoutItsHook) {
    Bytes textCut = eventNoticeMessage(2, 1, 0, 0, "abcdef", {1, 2});
    // Takes away both extra bytes and the last two of the text, so "abcd" arrives where six bytes
    // were announced.
    textCut.resize(textCut.size() - 4);
    const struct {
        const char* what;
        Bytes cut;
        const char* hook;
    } cases[] = {
        {"notice fixed part", {82, 0, 0, 1, 0, 2}, "eventNotice"},
        {"notice text", textCut, "eventNotice"},
        {"alarm input", {124, 0, 1, 1, 0}, "alarmIn"},
        {"alarm output", {120, 0, 1}, "alarmOut"},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer;
        RecordingEventClient events;
        // The peer stays open and sends nothing more, so it is this limit that turns the missing
        // bytes into an end. A short one keeps each case quick.
        events.setReceiveLimitForTest(200);
        connectSecondary(events, peer);
        ASSERT_TRUE(peer.send(c.cut));
        EXPECT_TRUE(events.log.waitFor("ended")) << c.what;
        EXPECT_EQ(events.log.count(c.hook), 0) << c.what;
    }
}

TEST(EventConnection, NoticePartsAreStoredApartAndAlarmsReported) {
    ScriptedPeer peer;
    RecordingEventClient events;
    connectSecondary(events, peer);
    // 200 bytes of 'L' and 50 of 0x5A ('Z') differ in length and content, so a part that ran into
    // the other would fail its comparison.
    const std::string longText(200, 'L');
    const Bytes second(50, 0x5A);
    Bytes burst = eventNoticeMessage(0, 1, 1700000000, 9, longText, second);
    putBytes(burst, alarmInStateMessage(15, 1));
    putBytes(burst, Bytes{120, 0, 3, 1});
    ASSERT_TRUE(peer.send(burst));
    ASSERT_TRUE(events.log.waitFor("alarmOut"));
    EXPECT_EQ(events.log.all(),
              (std::vector<std::string>{"loginAccepted", "eventNotice", "alarmIn", "alarmOut"}));
    std::lock_guard<std::mutex> guard(events.dataLock);
    EXPECT_EQ(events.notices.at(0).text, longText);
    EXPECT_EQ(events.notices.at(0).extra, second);
}

TEST(EventConnection, EmergencyCallNoticesReachTheirHook) {
    ScriptedPeer peer;
    RecordingEventClient events;
    protocol::EmergencyContext context;
    context.serverType = "PNL_4100";
    context.cameraCount = 8;
    // Index 5 is the only entry filled in, and the call expected below is for channel 6.
    context.settings[5] = {2, true};
    events.setEmergencyContext(context);
    connectSecondary(events, peer);
    Bytes burst = eventNoticeMessage(1, 119, 0, 0, "UNIT-0000-1234567,ZONE(06),x", {});
    putBytes(burst, eventNoticeMessage(2, 119, 0, 0, "UNIT,ZONE(06),x", {}));  // class 2: listed
    putBytes(burst, eventNoticeMessage(1, 120, 0, 0, "UNIT,ZONE,x", {}));      // no "("
    ASSERT_TRUE(peer.send(burst));
    // All three notices are listed, and the count of 3 is awaited first so that a wrong second or
    // third call would already be stored when the size is checked.
    ASSERT_TRUE(events.log.waitForCount("eventNotice", 3));
    std::lock_guard<std::mutex> guard(events.dataLock);
    ASSERT_EQ(events.calls.size(), 1u);
    EXPECT_TRUE(events.calls[0].started);
    EXPECT_EQ(events.calls[0].channel, 6);
    // The caption keeps the last 11 of the 17 characters before the first comma:
    // "UNIT-0000-1234567" gives "000-1234567".
    EXPECT_EQ(events.calls[0].caption, "Emergency Call\n000-1234567");
    EXPECT_TRUE(events.calls[0].popup);
    EXPECT_EQ(events.calls[0].cameras, (std::vector<int>{4, 5, 6, 7}));
}

}  // namespace
}  // namespace protocol_test
