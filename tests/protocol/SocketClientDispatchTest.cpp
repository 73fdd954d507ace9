// What the command connection does with each kind of message from the recorder:
// unknown types, lengths beyond capacity, search replies, minute maps, upgrade
// results, live frames and event notices.
#include <gtest/gtest.h>

#include "RecordingClients.h"

namespace protocol_test {
namespace {

using Dispatch = CommandConnection;

TEST_F(Dispatch, TypesOutsideTheTableEndTheConnection) {
    // 1, 3, 5 and 7 are types that the client side itself sends, and 10 is the keep-alive reply,
    // which is out of place here because no probe went before it.
    for (uint8_t t : {0, 1, 3, 5, 7, 10, 203, 255}) {
        ScriptedPeer p;
        RecordingSocketClient cl;
        // A failed ASSERT inside the helper returns only from the helper; this wrapper stops the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(startAndTakeLogin(cl, p));
        // The second message would be handled if the first did not end it.
        Bytes msg{t, 0};
        putBytes(msg, alarmInStateMessage(1, 1));
        ASSERT_TRUE(p.send(msg));
        EXPECT_TRUE(p.waitClosed()) << "type " << int(t);
        EXPECT_TRUE(cl.log.waitFor("disconnected"));
        EXPECT_EQ(cl.log.count("alarmIn"), 0) << "type " << int(t);
    }
}

// The fixed part of a message announcing `length` bytes, followed by a few of them.
struct Oversized {
    const char* what;
    Bytes message;
};

std::vector<Oversized> oversizedCommandMessages() {
    Bytes frame = liveFrameMessage(0, 0, 1, 0, 0, 0, 0, 0, 0, {});
    frame[21] = 0;  // N = 414 721
    frame[22] = 0x06;
    frame[23] = 0x54;
    frame[24] = 0x01;
    Bytes search{48, 0, 1, 0};
    // One more than 1 MiB (1048576), the block size that the capacity test below expects to be
    // handled.
    put32(search, 1048577);
    // The 14 bytes are the notice's fixed fields: type, a zero byte, class, code, time and value.
    // The two part lengths follow them.
    Bytes eventSum{82, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    put32(eventSum, 512000);  // N1
    put32(eventSum, 1);       // N2
    Bytes eventWrap{82, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    put32(eventWrap, 0xFFFFFFFF);  // N1 + N2 is 1 in 32-bit arithmetic
    put32(eventWrap, 2);
    return {
        {"configuration 102 411", lengthMessage(6, 102411)},
        {"live frame 414 721", frame},
        {"search data 1 048 577", search},
        {"event notice 512 001", eventSum},
        {"event notice wrapping", eventWrap},
        {"message 106 414 721", lengthMessage(106, 414721)},
        {"server text 1 030", lengthMessage(202, 1030)},
        {"server text 4 GiB", lengthMessage(202, 0xFFFFFFFF)},
    };
}

TEST_F(Dispatch, LengthsBeyondCapacityEndTheConnectionCleanly) {
    for (const Oversized& c : oversizedCommandMessages()) {
        ScriptedPeer p;
        RecordingSocketClient cl;
        ASSERT_NO_FATAL_FAILURE(startAndTakeLogin(cl, p));
        Bytes msg = c.message;
        // Some bytes follow the announced length, but far fewer than it promises, so the client
        // cannot finish by reading the whole message.
        msg.insert(msg.end(), 64, 'x');
        ASSERT_TRUE(p.send(msg));
        EXPECT_TRUE(p.waitClosed()) << c.what;
        EXPECT_TRUE(cl.log.waitFor("disconnected")) << c.what;
        const auto events = cl.log.all();
        // The full log is compared, so a hook called before the end would show. The login was
        // taken but not answered, which is why no login entry is expected.
        EXPECT_EQ(events, std::vector<std::string>{"disconnected"}) << c.what;
    }
}

TEST_F(Dispatch, LengthsAtCapacityAreHandled) {
    connectAndLogIn();
    ASSERT_TRUE(peer.send(lengthMessage(202, 1029, Bytes(1029, 'T'))));
    Bytes block(1048576);
    // Repeats only every 256 bytes, so a block stored with a small shift does not compare equal.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 31);
    ASSERT_TRUE(peer.send(searchDataMessage(0, 1, block)));
    // A frame of one whole 720 x 576 picture, and an event notice whose text
    // and second part fill the notice's capacity between them.
    const Bytes picture(block.begin(), block.begin() + 414720);
    // Codec 0 brings no acknowledgement, so the peer has nothing to read back here.
    ASSERT_TRUE(peer.send(liveFrameMessage(0, 2, 1, 0, 0, 0, 0, 0, 0, picture)));
    const std::string text(80, 'e');
    // 80 bytes of text and 511920 of extra data make exactly 512000: the limit holds for the sum
    // of the two parts.
    const Bytes extra(block.begin(), block.begin() + (512000 - 80));
    ASSERT_TRUE(peer.send(eventNoticeMessage(0, 3, 0, 0, text, extra)));
    // The notice is the last message sent, so its entry means that the three before it have been
    // handled too.
    ASSERT_TRUE(client->log.waitFor("eventNotice"));
    std::lock_guard<std::mutex> guard(client->dataLock);
    ASSERT_EQ(client->serverTexts.size(), 1u);
    EXPECT_EQ(client->serverTexts[0], std::string(1029, 'T'));
    ASSERT_EQ(client->searchBlocks.size(), 1u);
    EXPECT_EQ(client->searchBlocks[0], block);
    ASSERT_EQ(client->frames.size(), 1u);
    EXPECT_EQ(client->frames[0].payload, picture);
    ASSERT_EQ(client->notices.size(), 1u);
    EXPECT_EQ(client->notices[0].text, text);
    EXPECT_EQ(client->notices[0].extra, extra);
}

TEST_F(Dispatch, SearchIsAcceptedOnlyForStatusZeroWithoutTheNoDataFlag) {
    connect();
    logIn(2);  // 8 channels
    const struct {
        uint8_t status, noData;
        bool accepted;
    } cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {2, 0, false}, {1, 1, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(client->sendSearchStart(0, Zu::DateTime(1700000000, 0), false));
        // Takes the 20-byte start request off the stream, so that the reads below begin at the
        // next message.
        peer.read(20);
        EXPECT_FALSE(client->isSearchAccepted()) << "cleared by the start request";
        ASSERT_TRUE(client->sendSearchStop());  // the reply clears searchStopped last
        peer.read(3);
        ASSERT_TRUE(peer.send(searchStartResultMessage(c.status, 1, c.noData)));
        // The stop request has just set this flag, so seeing it cleared proves that this round's
        // reply was handled. As it is cleared last, the accepted state read next is final.
        ASSERT_TRUE(waitUntil([&] { return !client->isSearchStopped(); }));
        EXPECT_EQ(client->isSearchAccepted(), c.accepted)
            << "status " << int(c.status) << " no-data " << int(c.noData);
        // In the refused rounds the call gives false and must write nothing; the silence check
        // after the loop would find any stray request.
        EXPECT_EQ(client->sendSearchDataRequest(0), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(peer.read(4), (Bytes{47, 0, 0, 0}));
            // Channel 0 stands for all channels, so one request raises the count by 8. The request
            // for channel 1 alone then makes it 9, with its second argument, 3, placed before the
            // channel on the wire.
            EXPECT_EQ(client->dataRequested(), 8) << "one per channel of the model";
            ASSERT_TRUE(client->sendSearchDataRequest(1, 3));
            EXPECT_EQ(peer.read(4), (Bytes{47, 0, 3, 1}));
            EXPECT_EQ(client->dataRequested(), 9);
        }
    }
    EXPECT_TRUE(peer.silentFor(100)) << "refused searches send no data request";
}

TEST_F(Dispatch, SearchDataIsDroppedWhileStoppedExceptEmptyBlocks) {
    connectAndLogIn();
    ASSERT_TRUE(client->sendSearchStop());
    EXPECT_EQ(peer.read(3), (Bytes{49, 0, 0}));
    EXPECT_TRUE(client->isSearchStopped());
    ASSERT_TRUE(peer.send(searchDataMessage(0, 1, Bytes(100, 1))));
    ASSERT_TRUE(peer.send(searchDataMessage(0, 1, {})));
    // This entry can only come from the empty block. The 100 bytes were sent before it, so they
    // have already been dropped by then.
    ASSERT_TRUE(client->log.waitFor("searchData"));
    // A new search start reply clears the stop; blocks flow again.
    ASSERT_TRUE(peer.send(searchStartResultMessage(0, 1, 0)));
    ASSERT_TRUE(peer.send(searchDataMessage(0, 2, Bytes{1, 2, 3})));
    ASSERT_TRUE(client->log.waitForCount("searchData", 2));
    std::lock_guard<std::mutex> guard(client->dataLock);
    EXPECT_EQ(client->searchBlocks, (std::vector<Bytes>{{}, {1, 2, 3}}));
    // Two blocks were handed on, but the empty one came before the start reply reset the counters,
    // so only the three-byte block counts.
    EXPECT_EQ(client->dataReceived(), 1) << "counters restart with the search start reply";
    EXPECT_FALSE(client->isSearchStopped());
}

Bytes recordMapMessage(uint8_t channel) {
    Bytes b{44, 0, channel, 0};
    put16(b, 2024);
    put16(b, 2);
    put16(b, 29);
    for (size_t i = 0; i < 17280; ++i)
        b.push_back(uint8_t(i % 251));
    return b;
}

TEST_F(Dispatch, MinuteMapForChannelZeroIsIgnoredAndAboveSixteenEnds) {
    connectAndLogIn();
    ASSERT_TRUE(client->sendRecordMapRequest(2024, 2, 29));
    // The year is sent as 16 bits, high byte first: 2024 is 0x07E8.
    EXPECT_EQ(peer.read(10), (Bytes{43, 0, 0, 0, 0x07, 0xE8, 0, 2, 0, 29}));
    EXPECT_TRUE(client->isBusy());
    // Ignoring channel 0 still means reading its 17280 map bytes; if they stayed in the stream,
    // the next message would start in the middle of them.
    ASSERT_TRUE(peer.send(recordMapMessage(0)));
    ASSERT_TRUE(peer.send(recordMapMessage(16)));
    ASSERT_TRUE(client->log.waitFor("recordMap"));
    EXPECT_FALSE(client->isBusy());
    {
        std::lock_guard<std::mutex> guard(client->dataLock);
        EXPECT_EQ(client->recordMapChannels, std::vector<uint8_t>{16});
        // The size has to be right before the last element is read, hence ASSERT and not EXPECT.
        ASSERT_EQ(client->lastRecordMap.size(), 17280u);
        EXPECT_EQ(client->lastRecordMap[17279], uint8_t(17279 % 251));
    }
    ASSERT_TRUE(peer.send(recordMapMessage(17)));
    expectEnded();
    EXPECT_EQ(client->log.count("recordMap"), 1);
}

TEST_F(Dispatch, UpgradeResultIsActedOnOnlyWhenItArrivesWhole) {
    connectAndLogIn(shortLimits());
    ASSERT_TRUE(client->sendUpgradeStart(10, 0, 20));
    // After the type and a zero byte come the three arguments 10, 0 and 20 as 32-bit values, high
    // byte first.
    EXPECT_EQ(peer.read(14), (Bytes{103, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 20}));
    EXPECT_TRUE(client->isBusy());
    ASSERT_TRUE(peer.send({104, 0, 1}));
    ASSERT_TRUE(client->log.waitFor("upgradeResult"));
    EXPECT_FALSE(client->isBusy());

    // The short limits passed at login turn the missing byte into an end of the connection; the
    // single stored result shows that the hook was not called for it.
    ASSERT_TRUE(peer.send({104, 0}));  // the result byte never comes
    expectEnded();
    std::lock_guard<std::mutex> guard(client->dataLock);
    EXPECT_EQ(client->upgradeResults, std::vector<uint8_t>{1});
}

TEST_F(Dispatch, LiveFramesAreAcknowledgedByCodecAndHandedOnWithTheirHeader) {
    connectAndLogIn();
    const Bytes payload{1, 2, 3, 4, 5};
    ASSERT_TRUE(peer.send(
        liveFrameMessage(20, 6, 0x01, 12, 4, 0x0008, 1700000000, 250000, 0xFFFFFFF0, payload)));
    // Codec 4 frames are answered with type 25 and the frame's channel, here 6. The peer reads
    // each answer at once so that the silence check below sees only what follows the codec 0
    // frame.
    EXPECT_EQ(peer.read(3), (Bytes{25, 0, 6}));
    ASSERT_TRUE(peer.send(liveFrameMessage(0, 7, 0x01, 0, 4, 0, 0, 0, 0, {})));
    EXPECT_EQ(peer.read(3), (Bytes{25, 0, 7})) << "acknowledged even without a payload";
    ASSERT_TRUE(peer.send(liveFrameMessage(0, 8, 0x02, 0, 0, 0, 0, 0, 0, {9})));
    ASSERT_TRUE(client->log.waitForCount("liveFrame", 2));
    EXPECT_TRUE(peer.silentFor(100)) << "an H.264 frame is not acknowledged";

    std::lock_guard<std::mutex> guard(client->dataLock);
    ASSERT_EQ(client->frames.size(), 2u) << "the frame without payload is not handed on";
    const Frame& f = client->frames[0];
    EXPECT_EQ(f.codec, 4);
    EXPECT_EQ(f.header.ch(), 6);
    EXPECT_EQ(f.header.type(), 0x01);
    EXPECT_EQ(f.header.res(), 12);
    EXPECT_EQ(f.header.ips(), 0) << "the status byte is not used on this connection";
    EXPECT_EQ(f.header.event(), 0x0008);
    EXPECT_EQ(f.header.timeSeconds(), 1700000000u);
    EXPECT_EQ(f.header.timeMicroseconds(), 250000u);
    // 0xFFFFFFF0 read as a signed 32-bit value is -16.
    EXPECT_EQ(f.header.tz(), -16);
    EXPECT_EQ(f.header.size(), 5u);
    EXPECT_EQ(f.payload, payload);
    EXPECT_EQ(client->frames[1].header.ch(), 8);
}

TEST_F(Dispatch, EventNoticeKeepsItsTwoParts) {
    connectAndLogIn();
    std::string text = "Motion";
    // The zero is added as a character because a literal "Motion\0junk" would end at it when
    // turned into a string. The message thus announces 11 text bytes.
    text += '\0';
    text += "junk";
    ASSERT_TRUE(peer.send(eventNoticeMessage(1, 512, 1700000000, 77, text, {0xEE, 0xFF})));
    ASSERT_TRUE(client->log.waitFor("eventNotice"));
    std::lock_guard<std::mutex> guard(client->dataLock);
    const protocol::EventNotice& n = client->notices.at(0);
    EXPECT_EQ(n.eventClass, 1);
    EXPECT_EQ(n.code, 512);
    EXPECT_EQ(n.time, 1700000000u);
    EXPECT_EQ(n.value, 77u);
    // The stored text stops at the zero, but the extra part still begins after all 11 announced
    // bytes, so "junk" ends up in neither.
    EXPECT_EQ(n.text, "Motion");
    EXPECT_EQ(n.extra, (Bytes{0xEE, 0xFF}));
}

}  // namespace
}  // namespace protocol_test
