// Requests on the command connection: their byte layouts, whole messages under
// concurrent senders, the busy flag of long requests, and stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "RecordingClients.h"

namespace protocol_test {
namespace {

using Sending = CommandConnection;

// The requests go out one after another on a single connection and the peer reads exactly the
// expected size, so a surplus byte in one case shifts the next and fails it too.
TEST_F(Sending, RequestsHaveTheirByteLayouts) {
    connectAndLogIn();
    Zu::DateTime position;
    // Date parts travel as two bytes, high byte first: the year 2024 is 0x07E8 and appears as
    // 0x07, 0xE8, the minute 45 as 0, 45.
    ASSERT_TRUE(position.setCalendar(2024, 3, 9, 13, 45, 7, 0, false));
    const struct {
        const char* name;
        std::function<bool(SocketClient&)> send;
        Bytes bytes;
    } cases[] = {
        {"configuration request",
         [](SocketClient& c) { return c.sendConfigurationRequest(); },
         {5, 0}},
        {"image adjustment",
         [](SocketClient& c) { return c.sendImageAdjust(2, 10, 20, 30); },
         {101, 0, 2, 10, 20, 30}},
        {"live start", [](SocketClient& c) { return c.sendLiveStart(0); }, {21, 0, 0}},
        {"live stop", [](SocketClient& c) { return c.sendLiveStop(3); }, {23, 0, 3}},
        {"live frame ack", [](SocketClient& c) { return c.sendLiveFrameAck(5); }, {25, 0, 5}},
        {"calendar",
         [](SocketClient& c) { return c.sendCalendarRequest(2024, 12); },
         {41, 0, 0, 0x07, 0xE8, 0, 12}},
        {"search start",
         [&](SocketClient& c) { return c.sendSearchStart(5, position, true); },
         {45, 0, 0, 5, 0, 0, 0x07, 0xE8, 0, 3, 0, 9, 0, 13, 0, 45, 0, 7, 1, 0}},
        {"search stop", [](SocketClient& c) { return c.sendSearchStop(); }, {49, 0, 0}},
        {"search speed", [](SocketClient& c) { return c.sendSearchSpeed(4); }, {51, 0, 4}},
        {"PTZ",
         [](SocketClient& c) {
             // The ten values must follow the first two arguments in unchanged order; they are all
             // different so that a swap would show.
             return c.sendPtz(2, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
         },
         {61, 0, 2, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"event report start", [](SocketClient& c) { return c.sendEventReportStart(); }, {81, 0}},
        {"alarm-output states",
         [](SocketClient& c) { return c.sendAlarmOutStateRequest(); },
         {119, 0}},
        {"alarm-output set",
         [](SocketClient& c) { return c.sendAlarmOutSet(3, true); },
         {121, 0, 3, 1}},
        {"alarm-input states",
         [](SocketClient& c) { return c.sendAlarmInStateRequest(); },
         {123, 0}},
        {"backup search",
         [](SocketClient& c) { return c.sendBackupSearch(1, 0x11223344, 0x55667788); },
         {139, 0, 0, 1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {"backup data",
         [](SocketClient& c) { return c.sendBackupDataRequest(0x01020304, 0x0A0B0C0D); },
         {141, 0, 0, 1, 2, 3, 4, 10, 11, 12, 13}},
        {"backup end", [](SocketClient& c) { return c.sendBackupEnd(); }, {143, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.send(*client)) << c.name;
        EXPECT_EQ(peer.read(c.bytes.size()), c.bytes) << c.name;
    }
    // Catches surplus bytes after the last case, which no following read would notice.
    EXPECT_TRUE(peer.silentFor(100));
    // Looks at the state the table left behind: live start with 0 marked channels 1 to 16 and live
    // stop then cleared channel 3. Reordering those two cases would change the result.
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ(client->isLiveRequested(ch), ch != 3) << "channel " << ch;
    EXPECT_TRUE(client->isSearchStopped());
}

TEST_F(Sending, ConfigurationUploadReachesThePeerWholeWhileRequestsFlood) {
    connectAndLogIn();
    std::string document(100 * 1024, '\0');
    for (size_t i = 0; i < document.size(); ++i)
        document[i] = char('a' + i % 26);
    const int kRequests = 3000;
    std::thread flood([&] {
        for (int i = 0; i < kRequests; ++i)
            if (!client->sendSearchSpeed(uint8_t(i & 1))) break;
    });
    std::thread upload([&] { EXPECT_TRUE(client->sendConfiguration(document)); });

    int requests = 0;
    bool documentSeen = false;
    bool framingOk = true;
    while (framingOk && (requests < kRequests || !documentSeen)) {
        Bytes h;
        if (!peer.read(2, h)) {
            framingOk = false;
        } else if (h[0] == 51 && h[1] == 0) {
            Bytes body = peer.read(1);
            framingOk = body.size() == 1 && body[0] <= 1;
            ++requests;
        } else if (h[0] == 7 && h[1] == 0 && !documentSeen) {
            Bytes length = peer.read(4);
            uint32_t n = uint32_t(length[0]) << 24 | length[1] << 16 | length[2] << 8 | length[3];
            Bytes got;
            framingOk = n == document.size() && peer.read(n, got) &&
                        std::string(got.begin(), got.end()) == document;
            documentSeen = true;
        } else {
            framingOk = false;
        }
    }
    if (!framingOk) peer.close();  // lets blocked senders give up
    flood.join();
    upload.join();
    EXPECT_TRUE(framingOk) << "after " << requests << " requests";
    EXPECT_TRUE(documentSeen);
    EXPECT_EQ(requests, kRequests);
}

// A recorder slow to answer playback: at most two search data requests are
// with it, the next goes out with an answer, and what a person waits for
// (an alarm output) is not queued behind them.
TEST_F(Sending, SearchDataRequestsWaitForAnswersAndNothingElseWaitsBehindThem) {
    connectAndLogIn();  // model 3: 16 channels
    ASSERT_TRUE(peer.send(searchStartResultMessage(0, 1, 0)));
    ASSERT_TRUE(waitUntil([&] { return client->isSearchAccepted(); }));
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(client->sendSearchDataRequest(0));
    EXPECT_EQ(peer.read(4), (Bytes{47, 0, 0, 0}));
    EXPECT_EQ(peer.read(4), (Bytes{47, 0, 0, 0}));
    EXPECT_TRUE(peer.silentFor(100)) << "two with the recorder, the rest wait";
    EXPECT_EQ(client->searchDataOutstanding(), 2);
    EXPECT_TRUE(client->isSearchDataWaiting());
    EXPECT_EQ(client->dataRequested(), 32);

    ASSERT_TRUE(client->sendAlarmOutSet(1, true));
    EXPECT_EQ(peer.read(4), (Bytes{121, 0, 1, 1})) << "the alarm output goes at once";

    // The first request is answered by one message per camera: only the
    // sixteenth lets the request that waited go (once, not 498 times).
    for (int ch = 1; ch <= 15; ++ch) ASSERT_TRUE(peer.send(searchDataMessage(0, uint8_t(ch), {})));
    EXPECT_TRUE(peer.silentFor(100));
    ASSERT_TRUE(peer.send(searchDataMessage(1, 16, {})));
    EXPECT_EQ(peer.read(4), (Bytes{47, 0, 0, 0}));
    EXPECT_TRUE(peer.silentFor(100));
    EXPECT_FALSE(client->isSearchDataWaiting());

    // "No Data" answers a whole request at once; a new search starts afresh.
    ASSERT_TRUE(peer.send(searchDataMessage(22, 0, {})));
    ASSERT_TRUE(waitUntil([&] { return client->searchDataOutstanding() == 1; }));
    ASSERT_TRUE(peer.send(searchStartResultMessage(0, 1, 0)));
    ASSERT_TRUE(waitUntil([&] { return client->searchDataOutstanding() == 0; }));
    ASSERT_TRUE(client->sendSearchDataRequest(1, 3));
    EXPECT_EQ(peer.read(4), (Bytes{47, 0, 3, 1}));
}

TEST_F(Sending, FirmwareStreamHoldsTheSendLockFromAnnouncementToLastByte) {
    connectAndLogIn();
    Bytes image(64 * 1024);
    // Neighbouring bytes differ by 7 modulo 256, so 123 is followed by 130 and a stray {123, 0}
    // request cannot pass for image data.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    std::atomic<bool> announced{false};
    std::thread stream([&] {
        // The guard lives until the end of the lambda, so the announcement and the 64 blocks share
        // one hold of the send lock. Sending goes through the guard throughout.
        SocketClient::SendGuard guard(*client);
        EXPECT_TRUE(client->sendUpgradeStart(guard, uint32_t(image.size()), 0, 0));
        // Set after the announcement has gone out, so the other thread starts competing while the
        // stream is under way.
        announced = true;
        for (size_t at = 0; at < image.size(); at += 1024) {
            EXPECT_TRUE(guard.send(image.data() + at, 1024));
            // Pauses after eight of the 64 blocks, giving the other thread openings in which it
            // would break in if the lock were not held.
            if (at % 8192 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread other([&] {
        while (!announced)
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i)
            client->sendAlarmInStateRequest();
    });
    Bytes announcement = peer.read(14);
    // The image size 65536 is 0x00010000, sent as 0, 1, 0, 0 after the type. The two further
    // values are zero.
    EXPECT_EQ(announcement, (Bytes{103, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Bytes streamed;
    EXPECT_TRUE(peer.read(image.size(), streamed));
    EXPECT_EQ(streamed, image) << "no request lands inside the stream";
    Bytes after;
    // The 200 held-back requests of two bytes each must come after the image, none lost.
    EXPECT_TRUE(peer.read(400, after));
    for (size_t i = 0; i + 1 < after.size(); i += 2)
        ASSERT_EQ((Bytes{after[i], after[i + 1]}), (Bytes{123, 0}));
    stream.join();
    other.join();
}

TEST_F(Sending, BusyIsOnBeforeALongRequestGoesOutAndOffWhenItFails) {
    connectAndLogIn();
    // Replies that follow at once never leave busy on.
    for (int i = 1; i <= 20; ++i) {
        // The reply is sent as soon as the request is read. If busy were set after sending, a fast
        // reply could clear it first and the late set would leave it on; twenty rounds give that
        // race a chance to appear.
        ASSERT_TRUE(client->sendConfiguration("x"));
        EXPECT_EQ(peer.read(7), (Bytes{7, 0, 0, 0, 0, 1, 'x'}));
        ASSERT_TRUE(peer.send({8, 0, 1}));
        // Busy has to be off by the time this entry is logged, because the next line looks at it
        // without waiting.
        ASSERT_TRUE(client->log.waitForCount("configurationSaved:1", i));
        EXPECT_FALSE(client->isBusy()) << "round " << i;
    }
    peer.close();
    ASSERT_TRUE(client->log.waitFor("disconnected"));
    // From here the connection is gone. The three long requests must report failure and take busy
    // back, since no reply will come to clear it.
    EXPECT_FALSE(client->sendConfiguration("x"));
    EXPECT_FALSE(client->isBusy());
    EXPECT_FALSE(client->sendRecordMapRequest(2024, 1, 1));
    EXPECT_FALSE(client->isBusy());
    EXPECT_FALSE(client->sendUpgradeStart(1, 2, 3));
    EXPECT_FALSE(client->isBusy());
}

TEST_F(Sending, StopFromAnotherThreadEndsTheWaitingLoopOnce) {
    connectAndLogIn();  // the loop waits up to 10 s for the next header
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] { client->stop(); });
    stopper.join();
    EXPECT_TRUE(client->log.waitFor("disconnected", 3000));
    client->wait();
    // The bound lies well below the loop's 10 s wait, so a stop that merely let the wait run out
    // would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3))
        << "the wait is broken, not run out";
    EXPECT_TRUE(peer.waitClosed());
    // A second stop and wait on an ended client must return and must not report the disconnection
    // again.
    client->stop();
    client->wait();
    EXPECT_EQ(client->log.count("disconnected"), 1);
    EXPECT_EQ(client->log.count("connectFailed"), 0);
    EXPECT_FALSE(client->isLoggedIn());
}

}  // namespace
}  // namespace protocol_test
