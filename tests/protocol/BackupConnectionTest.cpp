// The backup connection against a scripted recorder: list and file answers,
// busy answers that carry nothing more, chunking, the 2-second limit for a
// part, and the failures it reports.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "RecordingClients.h"
#include "foundation/TcpServer.h"
#include "protocol/BackupSocketClient.h"

namespace protocol_test {
namespace {

// Four different bytes, so a login id sent in the wrong byte order would show in the login check.
constexpr uint32_t kLoginId = 0x01020304;

// Turns the client's callbacks into log lines a test can wait for, and keeps the received bytes
// for comparison. The callbacks may run while the test thread reads, hence dataLock around the
// vectors.
class RecordingBackupClient : public BackupSocketClient {
  public:
    // The client must be stopped and waited for here. In the base destructor the overrides below
    // and the members they write to would already be gone.
    ~RecordingBackupClient() override {
        stop();
        wait();
    }

    EventLog log;
    std::mutex dataLock;
    std::vector<protocol::BackupEntry> entries;  // guarded by dataLock
    std::vector<std::string> reports;            // guarded by dataLock
    std::vector<size_t> dataChunks;              // guarded by dataLock
    Bytes data;                                  // guarded by dataLock
    Bytes index;                                 // guarded by dataLock

  protected:
    void onBackupLogin(const protocol::LoginResult& r) override {
        log.add(r.accepted ? "loginAccepted" : "loginRefused");
    }
    void onEnded() override { log.add("ended"); }
    // The text is stored before it is logged, so a test woken by the log line finds it in reports.
    // onFileEntry keeps the same order.
    void onReport(const char*, const std::string& text) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            reports.push_back(text);
        }
        log.add("report:" + text);
    }
    void onFileEntry(const protocol::BackupEntry& e, uint32_t count, uint32_t number) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            entries.push_back(e);
        }
        log.add("entry " + std::to_string(number) + "/" + std::to_string(count));
    }
    void onFileBegin(const protocol::BackupFileHeader& h) override {
        log.add("begin " + std::to_string(h.id1) + "-" + std::to_string(h.id2));
    }
    // Chunks are stored without a log line; tests wait for the "done" line of the file and then
    // compare the bytes.
    void onDataChunk(const uint8_t* b, size_t n, uint32_t, uint32_t) override {
        std::lock_guard<std::mutex> guard(dataLock);
        dataChunks.push_back(n);
        data.insert(data.end(), b, b + n);
    }
    void onIndexChunk(const uint8_t* b, size_t n, uint32_t, uint32_t) override {
        std::lock_guard<std::mutex> guard(dataLock);
        index.insert(index.end(), b, b + n);
    }
    void onFileDone(const protocol::BackupFileHeader& h) override {
        log.add("done " + std::to_string(h.id1) + "-" + std::to_string(h.id2));
    }
};

// An 8-byte head (type 140, two zeros, status, count) and 21 bytes for each entry. The count is
// passed apart from the entries so that a test can announce more than it sends.
Bytes listAnswer(uint8_t status, uint32_t count, const std::vector<protocol::BackupEntry>& e) {
    Bytes b{140, 0, 0, status};
    put32(b, count);
    for (const auto& x : e) {
        put8(b, 0x55);  // not read
        put32(b, x.id1);
        put32(b, x.id2);
        put32(b, x.start);
        put32(b, x.end);
        put32(b, x.size);
    }
    return b;
}

// 20 bytes: type 142, two zeros, status, then four 32-bit fields. The two parts are appended by
// the caller, data first and index after it.
Bytes fileHeader(uint8_t status, uint32_t id1, uint32_t id2, uint32_t dataLength,
                 uint32_t indexLength) {
    Bytes b{142, 0, 0, status};
    put32(b, id1);
    put32(b, id2);
    put32(b, dataLength);
    put32(b, indexLength);
    return b;
}

// i * 7 alone would repeat every 256 bytes; adding i >> 8 shifts each block, so swapped or
// repeated chunks do not compare equal. With seed 1, b[0] is 1 and b[256] is 1 + 1792 + 1 = 1794,
// which is 2 in a byte.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

class BackupConnection : public ::testing::Test {
  protected:
    // Brings the connection to the point where the login answer has been handled, so a test can
    // start with its own messages. It returns void because the ASSERT macros need that.
    void connect(bool accept = true) {
        // This can succeed before accept() is called, since the kernel completes connections to a
        // listening socket by itself; so one thread can play both sides.
        ASSERT_TRUE(client.connect("127.0.0.1", peer.port(), "viewer", "pw", kLoginId));
        ASSERT_TRUE(peer.accept());
        Bytes login = peer.read(46);
        ASSERT_EQ(login.size(), 46u);
        // The login is 46 bytes long and ends with the login id, high byte first.
        EXPECT_EQ((Bytes(login.begin() + 42, login.end())), (Bytes{1, 2, 3, 4}));
        ASSERT_TRUE(peer.send(loginResultMessage(accept, accept ? 0 : 5)));
        ASSERT_TRUE(client.log.waitFor(accept ? "loginAccepted" : "loginRefused"));
    }
    // Returns a copy made under the lock, so the comparison cannot race with a report that is
    // still arriving.
    std::vector<std::string> reports() {
        std::lock_guard<std::mutex> guard(client.dataLock);
        return client.reports;
    }

    // Declared before the client, so it is destroyed after it: the client is stopped while its
    // peer still exists.
    ScriptedPeer peer;
    RecordingBackupClient client;
};

TEST_F(BackupConnection, ListEntriesArriveNumberedThenDone) {
    connect();
    // The second size is the largest 32-bit value and would come out wrong if it passed through a
    // signed type.
    const std::vector<protocol::BackupEntry> files = {{3, 12, 1700000000, 1700000599, 1048576},
                                                      {3, 13, 1700000600, 1700001199, 0xFFFFFFFF}};
    ASSERT_TRUE(peer.send(listAnswer(0, 2, files)));
    // The "Done." report follows the last entry, so the entries are complete once it is logged.
    ASSERT_TRUE(client.log.waitFor("report:Done."));
    EXPECT_EQ(client.log.count("entry 1/2"), 1);
    EXPECT_EQ(client.log.count("entry 2/2"), 1);
    std::lock_guard<std::mutex> guard(client.dataLock);
    EXPECT_EQ(client.entries, files);
}

// A busy or empty answer carries nothing after its count: the next message
// must still be read from its first byte.
TEST_F(BackupConnection, BusyAndEmptyListsAreReportedAndCarryNoEntries) {
    connect();
    // The busy answers announce 7 files on purpose: with a status other than 0 the count must not
    // be acted on.
    const std::pair<Bytes, std::string> cases[] = {
        {listAnswer(1, 7, {}), "Server Backup Mode"},
        {listAnswer(2, 7, {}), "Server Search Mode"},
        {listAnswer(0, 0, {}), "No Data!"},
    };
    for (const auto& [answer, text] : cases) {
        ASSERT_TRUE(peer.send(answer));
        ASSERT_TRUE(client.log.waitFor("report:" + text)) << text;
    }
    // Checks that the stream is still in step. Had the client waited for 7 entries, it would have
    // taken the next 147 bytes, this answer included, as their contents.
    ASSERT_TRUE(peer.send(listAnswer(0, 1, {{1, 2, 3, 4, 5}})));
    ASSERT_TRUE(client.log.waitFor("report:Done."));
    EXPECT_EQ(client.log.count("entry 1/1"), 1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Server Backup Mode", "Server Search Mode",
                                                   "No Data!", "Done."}));
    EXPECT_TRUE(client.isLoggedIn());
}

TEST_F(BackupConnection, FilePartsArriveInChunksOfAtMost4096InOrder) {
    connect();
    // A data length of 100 is exactly 100 data bytes before the index part.
    const Bytes small = pattern(100, 1), smallIndex = pattern(16, 2);
    const Bytes big = pattern(10000, 3), bigIndex = pattern(5000, 4);
    Bytes stream = fileHeader(0, 3, 12, 100, 16);
    putBytes(stream, small);
    putBytes(stream, smallIndex);
    putBytes(stream, fileHeader(0, 3, 13, 10000, 5000));
    putBytes(stream, big);
    putBytes(stream, bigIndex);
    // Both files go out in one piece, so nothing but the announced lengths tells the client where
    // a part or a file ends.
    ASSERT_TRUE(peer.send(stream));
    ASSERT_TRUE(client.log.waitFor("done 3-13"));
    // The complete log is compared, so an unexpected report between the files would fail here too.
    EXPECT_EQ(client.log.all(), (std::vector<std::string>{"loginAccepted", "begin 3-12",
                                                          "done 3-12", "begin 3-13", "done 3-13"}));
    std::lock_guard<std::mutex> guard(client.dataLock);
    Bytes data = small, index = smallIndex;
    putBytes(data, big);
    putBytes(index, bigIndex);
    EXPECT_EQ(client.data, data);
    EXPECT_EQ(client.index, index);
    // 10000 = 4096 + 4096 + 1808. The 100 bytes of the first file stay a chunk of their own, as a
    // chunk never spans two files.
    EXPECT_EQ(client.dataChunks, (std::vector<size_t>{100, 4096, 4096, 1808}));
}

TEST_F(BackupConnection, BusyFileAnswerEndsTheRequestWithoutReadingParts) {
    connect();
    // The header announces 116 bytes that never come. If the client read them anyway, it would
    // swallow the next answer and "done 3-14" would not appear.
    Bytes stream = fileHeader(2, 3, 12, 100, 16);  // no parts follow a busy answer
    putBytes(stream, fileHeader(0, 3, 14, 3, 1));
    // Three data bytes and one index byte, matching the lengths 3 and 1 in the header before them.
    putBytes(stream, {7, 8, 9, 10});
    ASSERT_TRUE(peer.send(stream));
    ASSERT_TRUE(client.log.waitFor("done 3-14"));
    EXPECT_EQ(reports(), std::vector<std::string>{"Server Search Mode"});
    EXPECT_EQ(client.log.count("begin 3-12"), 0);
    std::lock_guard<std::mutex> guard(client.dataLock);
    EXPECT_EQ(client.data, (Bytes{7, 8, 9}));
    EXPECT_EQ(client.index, Bytes{10});
}

TEST_F(BackupConnection, APauseInsideAPartShorterThanTwoSecondsIsWaitedOut) {
    connect();
    const Bytes data = pattern(9000, 5);
    // The index length is 0, so the file is done as soon as its 9000 data bytes are in.
    Bytes first = fileHeader(0, 1, 1, 9000, 0);
    first.insert(first.end(), data.begin(), data.begin() + 5000);
    ASSERT_TRUE(peer.send(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(peer.send(Bytes(data.begin() + 5000, data.end())));
    ASSERT_TRUE(client.log.waitFor("done 1-1"));
    EXPECT_TRUE(reports().empty());
    std::lock_guard<std::mutex> guard(client.dataLock);
    EXPECT_EQ(client.data, data);
}

TEST_F(BackupConnection, SilenceBetweenAnswersKeepsTheConnection) {
    connect();
    // 2600 ms is longer than the limit for a part, so this shows that the limit does not run
    // between messages. The answer sent next must still be handled.
    EXPECT_TRUE(peer.silentFor(2600)) << "nothing is sent on this connection";
    ASSERT_TRUE(peer.send(listAnswer(0, 0, {})));
    EXPECT_TRUE(client.log.waitFor("report:No Data!"));
    EXPECT_EQ(client.log.count("ended"), 0);
}

TEST_F(BackupConnection, APartThatStallsTwoSecondsIsReportedAndEndsTheConnection) {
    connect();
    Bytes first = fileHeader(0, 1, 1, 9000, 10);
    // 5000 of the announced 9000 bytes, then silence: the client is left waiting in the middle of
    // the data part.
    putBytes(first, pattern(5000, 6));
    ASSERT_TRUE(peer.send(first));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.log.waitFor(
        "report:Failed to receive data: a message did not arrive whole within 2 seconds", 6000));
    // The 100 ms below the limit allow for the client having started its wait a little before the
    // time was taken.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1900));
    EXPECT_TRUE(client.log.waitFor("ended"));
    // A file that stopped short must not be reported as finished.
    EXPECT_EQ(client.log.count("done 1-1"), 0);
    EXPECT_TRUE(peer.waitClosed());
}

TEST_F(BackupConnection, CutsAndImpossibleCountsAreReportedAndEndIt) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string report;
        bool peerCloses;  // else the connection must end by itself
    };
    Bytes cutIndex = fileHeader(0, 1, 1, 4, 100);
    // Four of these six bytes fill the data part, so the cut comes after two bytes of the index
    // and the report must name idx.
    putBytes(cutIndex, {1, 2, 3, 4, 5, 6});
    Bytes cutList = listAnswer(0, 3, {{1, 2, 3, 4, 5}});
    // Adds 10 zero bytes, less than half of a second 21-byte entry, while the head announces
    // three.
    cutList.resize(cutList.size() + 10);
    const std::string closed = ": the recorder closed the connection";
    const Case cases[] = {
        {"cut in the index part", cutIndex, "Failed to receive idx" + closed, true},
        {"cut in an entry", cutList, "Failed to receive" + closed, true},
        {"cut in a file header", {142, 0, 0, 0, 0, 0}, "Failed to receive" + closed, true},
        {"a count beyond capacity", listAnswer(0, 0xFFFFFFFF, {}),
         "Failed to receive: the recorder announced 4294967295 files, more than 100000", false},
    };
    // Each case ends its connection, so each gets a new peer and client, the peer again declared
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer p;
        RecordingBackupClient backup;
        ASSERT_TRUE(backup.connect("127.0.0.1", p.port(), "viewer", "pw", kLoginId));
        ASSERT_TRUE(p.accept());
        // The login has to be read off: on Linux, closing a socket with unread bytes resets the
        // connection, and the client could lose the message before it sees the end.
        p.read(46);
        ASSERT_TRUE(p.send(loginResultMessage(true)));
        ASSERT_TRUE(p.send(c.bytes));
        if (c.peerCloses) p.close();
        ASSERT_TRUE(backup.log.waitFor("report:" + c.report, 6000));
        EXPECT_TRUE(backup.log.waitFor("ended"));
        EXPECT_EQ(backup.log.count("report:Done."), 0);
        if (!c.peerCloses) {
            // The 1000 ms are shorter than the 2-second limit, so the client must have given up on
            // the count itself and not on a timeout.
            EXPECT_TRUE(p.waitClosed(1000)) << "ends without waiting for entries";
        }
    }
}

TEST_F(BackupConnection, ARefusedLoginReportsFailedToLogin) {
    connect(false);
    EXPECT_TRUE(client.log.waitFor("report:Failed to login"));
    EXPECT_TRUE(client.log.waitFor("ended"));
    // Tells a refusal from a login that got no answer, for which loginRefused() stays false.
    EXPECT_TRUE(client.loginRefused());
    EXPECT_EQ(client.endCause(), "the recorder refused the login");
}

// The ways a backup connection can fail before it is of any use: each ends
// within the 2-second limit of this connection and leaves its cause.
using Clock = std::chrono::steady_clock;

// The client connected to the peer, which has read its login.
void connectTo(ScriptedPeer& peer, RecordingBackupClient& client) {
    ASSERT_TRUE(client.connect("127.0.0.1", peer.port(), "viewer", "pw", kLoginId));
    ASSERT_TRUE(peer.accept());
    peer.read(46);
}

TEST(BackupConnectionStart, NothingListeningFailsAtOnceWithTheCause) {
    int port;
    {
        Zu::TcpServer gone;
        // Port 0 lets the kernel choose a free port. The server goes out of scope before the
        // client connects, which leaves a port number with no listener.
        ASSERT_EQ(gone.listen("127.0.0.1", 0), 0);
        port = gone.port();
    }
    RecordingBackupClient client;
    const auto began = Clock::now();
    EXPECT_FALSE(client.connect("127.0.0.1", port, "viewer", "pw", kLoginId));
    // A refused connection is known at once, so the 2-second limit must not be waited out here.
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(1000));
    EXPECT_EQ(client.endCause(), "nothing answers on port " + std::to_string(port) +
                                     " of 127.0.0.1 (Connection refused)");
}

TEST(BackupConnectionStart, AConnectWithoutAnswerEndsAfterTwoSeconds) {
    // A backlog of 0 holds one connection; the third connect gets no answer.
    Zu::TcpServer full;
    ASSERT_EQ(full.listen("127.0.0.1", 0, 0), 0);
    RecordingBackupClient first, second, third;
    // Nothing accepts these two, so they are there to fill the queue. Their results are ignored,
    // and the clock starts after them so that any wait of theirs is not counted.
    first.connect("127.0.0.1", full.port(), "viewer", "pw", kLoginId);
    second.connect("127.0.0.1", full.port(), "viewer", "pw", kLoginId);
    const auto began = Clock::now();
    // If the connection is accepted after all, there is no missing answer to measure, so the test
    // is skipped and not failed.
    if (third.connect("127.0.0.1", full.port(), "viewer", "pw", kLoginId))
        GTEST_SKIP() << "this kernel accepted a connection beyond the backlog";
    const auto took = Clock::now() - began;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(3500)) << "the 2-second connect limit";
    EXPECT_EQ(third.endCause(),
              "no answer from port " + std::to_string(full.port()) + " of 127.0.0.1 within 2 seconds");
}

TEST(BackupConnectionStart, AnUnansweredLoginOrAnUnknownMessageEndsItWithItsCause) {
    {
        SCOPED_TRACE("a login that is never answered");
        ScriptedPeer peer;
        RecordingBackupClient client;
        connectTo(peer, client);
        const auto began = Clock::now();
        ASSERT_TRUE(client.log.waitFor("ended", 5000));
        // Just an upper bound: the client began waiting before the peer had read the login, so its
        // wait may be slightly shorter when measured from here.
        EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(3500));
        EXPECT_EQ(client.endCause(), "the recorder did not answer the login within 2 seconds");
        EXPECT_FALSE(client.loginRefused());
        EXPECT_TRUE(peer.waitClosed());
    }
    {
        SCOPED_TRACE("an unknown message after the login");
        ScriptedPeer peer;
        RecordingBackupClient client;
        connectTo(peer, client);
        ASSERT_TRUE(peer.send(loginResultMessage(true)));
        // The first byte is the type. The length of an unknown message cannot be known, so the
        // client cannot skip it and has to end the connection.
        ASSERT_TRUE(peer.send({77, 0}));
        ASSERT_TRUE(client.log.waitFor("ended"));
        EXPECT_EQ(client.endCause(), "the recorder sent a message of unknown type 77");
    }
}

}  // namespace
}  // namespace protocol_test
