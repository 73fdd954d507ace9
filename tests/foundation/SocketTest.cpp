/*
 * Runs the TCP and UDP socket classes against real loopback connections and checks the result
 * codes, time limits and closing rules. Most TCP tests use a pair of one socket under test and one
 * raw descriptor, which plays the other side by sending, closing or staying silent. For receiving,
 * -1 means a closed socket, -2 a time-out that leaves the socket open, and -3 an end before the
 * first byte. The later tests cover use from two threads: waking a blocked receive, and keeping a
 * descriptor's number taken until its last user has left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/TcpServer.h"
#include "foundation/TcpSocket.h"
#include "foundation/Thread.h"
#include "foundation/UdpSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connected pair on loopback: `client` is a Zu::TcpSocket, `peer` a raw fd.
struct TcpPair {
    Zu::TcpServer server;
    Zu::TcpSocket client;
    int peer = -1;

    // Port 0 lets the system choose a free port, which server.port() then reports. One thread can
    // connect and then accept, because the kernel completes the connection in the listen queue.
    // EXPECT is used since ASSERT cannot return from a constructor.
    explicit TcpPair(int timeoutSeconds = 5) {
        EXPECT_EQ(server.listen("127.0.0.1", 0), 0);
        client.setTimeout(timeoutSeconds, 0);
        EXPECT_EQ(client.connectToHost("127.0.0.1", server.port()), 0);
        peer = server.accept(2000);
        EXPECT_GE(peer, 0);
    }
    ~TcpPair() {
        if (peer >= 0) ::close(peer);
    }
    void closePeer() {
        ::close(peer);
        // Keeps the destructor from closing the number a second time, when it may already belong
        // to another descriptor.
        peer = -1;
    }
};

TEST(TcpSocketResults, PeerClosesAfterOneOfTwoBytesGivesOneAndClosesSocket) {
    TcpPair pair;
    ASSERT_EQ(::send(pair.peer, "x", 1, 0), 1);
    pair.closePeer();
    char buf[2];
    // The bytes that came before the end are still delivered as a short count; the socket closes
    // itself in the same call.
    EXPECT_EQ(pair.client.recvPacket(buf, 2), 1);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(pair.client.socketDescriptor(), -1);
    EXPECT_FALSE(pair.client.isConnected());
    EXPECT_EQ(pair.client.recvPacket(buf, 2), -1) << "a closed socket answers -1 until create";
}

TEST(TcpSocketResults, PeerClosesBeforeAnyByteGivesMinusThree) {
    TcpPair pair;
    pair.closePeer();
    char buf[2];
    EXPECT_EQ(pair.client.recvPacket(buf, 2), -3);
    EXPECT_EQ(pair.client.socketDescriptor(), -1);
}

TEST(TcpSocketResults, SilencePastTheLimitGivesMinusTwoAndKeepsSocketOpen) {
    TcpPair pair(1);
    char buf[2];
    auto t0 = Clock::now();
    EXPECT_EQ(pair.client.recvPacket(buf, 2), -2);
    // Slightly less than the limit of one second, to allow for timer tolerance.
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(900));
    EXPECT_GE(pair.client.socketDescriptor(), 0);
    EXPECT_EQ(pair.client.lostBytes(), 0u);
    // Still usable afterwards.
    ASSERT_EQ(::send(pair.peer, "ab", 2, 0), 2);
    EXPECT_EQ(pair.client.recvPacket(buf, 2), 2);
}

// A partial read that times out gives -2, just like silence. Only lostBytes tells the caller that
// one byte had already been taken from the stream.
TEST(TcpSocketResults, TimeOutAfterPartOfAHeaderReportsTheLostBytes) {
    TcpPair pair(1);
    ASSERT_EQ(::send(pair.peer, "h", 1, 0), 1);
    char buf[2];
    EXPECT_EQ(pair.client.recvPacket(buf, 2), -2);
    EXPECT_EQ(pair.client.lostBytes(), 1u);
    EXPECT_GE(pair.client.socketDescriptor(), 0);
    ASSERT_EQ(::send(pair.peer, "ab", 2, 0), 2);
    EXPECT_EQ(pair.client.recvPacket(buf, 2), 2);
    EXPECT_EQ(pair.client.lostBytes(), 0u) << "the report belongs to the last call only";
}

TEST(TcpSocketResults, TenThousandBytesArriveWholeInBothDirections) {
    TcpPair pair;
    std::vector<unsigned char> data(10000);
    // The cast keeps the low 8 bits: index 36 gives 255 and index 37 gives 262 - 256 = 6. The
    // pattern repeats only after 256 bytes, so shifted or missing pieces show up.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 3);
    // Sends from a second thread, so that the send can go on while this one empties the buffers.
    std::thread writer([&] { EXPECT_EQ(::send(pair.peer, data.data(), data.size(), 0), 10000); });
    std::vector<unsigned char> got(10000);
    EXPECT_EQ(pair.client.recvPacket(got.data(), 10000), 10000);
    writer.join();
    EXPECT_EQ(got, data);

    EXPECT_EQ(pair.client.sendPacket(data.data(), 10000), 10000);
    std::vector<unsigned char> back(10000);
    size_t have = 0;
    // A raw recv may return any part of the data, so the pieces are collected until all 10000
    // bytes are there.
    while (have < back.size()) {
        ssize_t n = ::recv(pair.peer, back.data() + have, back.size() - have, 0);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(back, data);
}

// A size of 0 gives 0, which must not be taken for a closed peer or a time-out.
TEST(TcpSocketResults, ZeroSizesMoveNothing) {
    TcpPair pair;
    char buf[1];
    EXPECT_EQ(pair.client.recvPacket(buf, 0), 0);
    EXPECT_EQ(pair.client.sendPacket(buf, 0), 0);
}

TEST(TcpSocketResults, SendToAResetPeerFailsAndTheProcessSurvives) {
    TcpPair pair;
    // An abortive close (RST) by the peer.
    struct linger lg = {1, 0};
    ::setsockopt(pair.peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    pair.closePeer();
    // Gives the reset time to arrive before the first send.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<char> data(100000, 'z');
    int rc = 0;
    // A send may still succeed before the error is noticed, so up to five are tried, stopping at
    // the first failure.
    for (int i = 0; i < 5 && rc >= 0; ++i)
        rc = pair.client.sendPacket(data.data(), unsigned(data.size()));
    EXPECT_LT(rc, 0);
    EXPECT_EQ(pair.client.socketDescriptor(), -1);
}

// A peer that stops reading: the send gives up at the socket's time limit.
// Part of the message is on the wire by then, so the socket is closed rather
// than left open for a next message that the peer would read as the rest.
TEST(TcpSocketResults, SendCutShortByTheTimeLimitClosesTheSocket) {
    TcpPair pair(1);
    // 64 << 20 is 67,108,864 bytes.
    std::vector<char> data(size_t(64) << 20, 'q');  // more than the socket buffers hold
    const int rc = pair.client.sendPacket(data.data(), unsigned(data.size()));
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(pair.client.socketDescriptor(), -1);
    EXPECT_FALSE(pair.client.isConnected());
    // The peer sees the stream end after the part that went out.
    struct timeval limit {
        10, 0
    };
    ::setsockopt(pair.peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    size_t got = 0;
    char buf[65536];
    ssize_t n;
    // Reads until the stream ends or fails. The 10-second limit set above turns a missing end into
    // -1 instead of blocking for good.
    while ((n = ::recv(pair.peer, buf, sizeof buf, 0)) > 0)
        got += size_t(n);
    EXPECT_EQ(n, 0) << "an orderly end, not a reset";
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, data.size());
}

TEST(TcpSocketConnect, ClosedPortGivesMinusOne) {
    Zu::TcpServer s;
    ASSERT_EQ(s.listen("127.0.0.1", 0), 0);
    // Listening and then closing yields a port number that very probably nobody listens on.
    int port = s.port();
    s.close();
    Zu::TcpSocket sock;
    sock.setTimeout(2, 0);
    EXPECT_EQ(sock.connectToHost("127.0.0.1", port), -1);
    EXPECT_EQ(sock.socketDescriptor(), -1);
}

TEST(TcpSocketConnect, UnresolvableNameGivesMinusOneWithTheResolverText) {
    Zu::TcpSocket sock;
    sock.setTimeout(2, 0);
    testing::internal::CaptureStderr();
    // Names under .invalid are reserved and never resolve in the public DNS.
    int rc = sock.connectToHost("no-such-host.invalid", 5000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(sock.socketDescriptor(), -1);
}

TEST(TcpSocketConnect, CreateAfterCloseMakesTheSocketUsableAgain) {
    TcpPair pair;
    pair.client.close();
    char b;
    // After close a send is refused with -1; create then supplies a fresh descriptor for the
    // second connection.
    EXPECT_EQ(pair.client.sendPacket(&b, 1), -1);
    ASSERT_EQ(pair.client.create(), 0);
    EXPECT_EQ(pair.client.connectToHost("127.0.0.1", pair.server.port()), 0);
}

// A worker blocked in recvPacket, as a connection's receive loop is.
class ReceiverThread : public Zu::Thread {
  public:
    explicit ReceiverThread(Zu::TcpSocket& s) : socket_(s) {}
    // The thread must have ended before this object goes, as run uses its members.
    ~ReceiverThread() override {
        stop();
        wait();
    }
    // The socket is interrupted as well, because a thread blocked in recvPacket does not get to
    // look at anything else.
    void stop() override {
        socket_.interrupt();
        Zu::Thread::stop();
    }
    // Written by the worker without a lock, so these two may be read only after wait().
    int result = 0;
    Clock::time_point ended;

  protected:
    void run() override {
        char buf[2];
        result = socket_.recvPacket(buf, 2);
        ended = Clock::now();
    }

  private:
    // Not owned: the socket has to outlive the thread, which the test ensures by declaring the
    // pair before the worker.
    Zu::TcpSocket& socket_;
};

TEST(TcpSocketStop, StopWakesABlockedReceivePromptly) {
    for (int limit : {-1, 10}) {
        TcpPair pair(limit);
        ReceiverThread worker(pair.client);
        ASSERT_EQ(worker.start(), 0);
        // Lets the worker reach the blocking receive, so that stop has something to wake.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto t0 = Clock::now();
        // The destructor calls stop and wait once more, so both have to tolerate a second call.
        worker.stop();
        worker.wait();
        // The bound is far below the 10-second limit, so a return this early cannot be the
        // time-out.
        EXPECT_LT(worker.ended - t0, std::chrono::milliseconds(100)) << "limit " << limit;
        EXPECT_LT(worker.result, 0);
        EXPECT_EQ(pair.client.socketDescriptor(), -1);
    }
}

// A socket whose test body plays the calls that use the descriptor.
class SharedSocket : public Zu::TcpSocket {
  public:
    using Zu::AbstractSocket::acquire;
    using Zu::AbstractSocket::closeIfCurrent;
    using Zu::AbstractSocket::release;
};

// F_GETFD changes nothing and fails with EBADF when the number is not open.
bool isOpenDescriptor(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Closing from another thread shuts the connection down at once (the peer
// sees its end), but the number stays taken while a call still uses it, so
// that the call never reads or polls a number the process has reused.
TEST(TcpSocketClose, TheDescriptorIsReleasedOnlyAfterItsLastUserHasLeft) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*close)(SharedSocket&, int fd);
    };
    const Case cases[] = {
        {"close from another thread", [](SharedSocket& s, int) { s.close(); }},
        {"the worker closes on a hard error",
         [](SharedSocket& s, int fd) { s.closeIfCurrent(fd); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zu::TcpServer server;
        ASSERT_EQ(server.listen("127.0.0.1", 0), 0);
        SharedSocket s;
        s.setTimeout(5, 0);
        ASSERT_EQ(s.connectToHost("127.0.0.1", server.port()), 0);
        const int peer = server.accept(2000);
        ASSERT_GE(peer, 0);

        // Each acquire counts one user of the same number and needs a matching release: two here,
        // so the number is freed at the second release.
        const int fd = s.acquire();  // two calls use the descriptor
        ASSERT_GE(fd, 0);
        ASSERT_EQ(s.acquire(), fd);
        c.close(s, fd);
        EXPECT_EQ(s.socketDescriptor(), -1);
        char byte;
        // The peer gets 0 while the descriptor is still open, so the close must have shut the
        // connection down and not merely dropped its own reference.
        EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the peer sees the end at once";
        EXPECT_TRUE(isOpenDescriptor(fd)) << "released while two calls use it";
        // A socket made meanwhile gets another number.
        ASSERT_EQ(s.create(), 0);
        EXPECT_NE(s.socketDescriptor(), fd);
        // The socket already has its new descriptor, yet this release must count against the old
        // one.
        s.release();
        EXPECT_TRUE(isOpenDescriptor(fd)) << "released while one call uses it";
        s.release();
        EXPECT_FALSE(isOpenDescriptor(fd)) << "kept after its last user left";
        EXPECT_TRUE(isOpenDescriptor(s.socketDescriptor())) << "the new socket stays";
        ::close(peer);
    }
}

// A closed socket sends nothing: it returns -1 and prints its line on standard output.
TEST(UdpSocketTest, ClosedSocketRefusesWithItsLine) {
    Zu::UdpSocket s;
    s.close();
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.sendBroadcast("x", 1, 5100, "127.0.0.1"), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "UdpSocket::sendBroadcast() socketDescriptor() Error!"),
              std::string::npos);
}

TEST(UdpSocketTest, DatagramToLoopbackArrivesWithItsSender) {
    Zu::UdpSocket receiver;
    ASSERT_EQ(receiver.bind("127.0.0.1", 0), 0);
    Zu::UdpSocket sender;
    ASSERT_EQ(sender.bind("127.0.0.1", 0), 0);
    // An ordinary address works as target too, and the result is the number of bytes sent.
    ASSERT_EQ(sender.sendBroadcast("hello", 5, receiver.localPort(), "127.0.0.1"), 5);
    receiver.setTimeout(2, 0);
    // Waits at most the two seconds set above for something to read, so a lost datagram fails the
    // test instead of hanging it.
    ASSERT_EQ(receiver.waitForIO(true), 0);
    // Filled with zeros, so the five received bytes are followed by the terminator that the string
    // comparison needs.
    char buf[16] = {};
    std::string from;
    int port = 0;
    EXPECT_EQ(receiver.recvPacket(buf, sizeof buf, &from, &port), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_EQ(port, sender.localPort());
}

}  // namespace
