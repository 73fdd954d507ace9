// Discovery over loopback: a scripted recorder answers the request.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScriptedPeer.h"
#include "foundation/UdpSocket.h"
#include "protocol/ServerSearchSocket.h"

namespace protocol_test {
namespace {

using Clock = std::chrono::steady_clock;

// A recorder's discovery port on 127.0.0.1.
struct FakeRecorder {
    Zu::UdpSocket socket;
    FakeRecorder() {
        // Port 0 lets the system pick a free port, which port() then reports, so tests do not
        // collide over a fixed one.
        EXPECT_EQ(socket.bind("127.0.0.1", 0), 0);
        socket.setTimeout(5, 0);
    }
    int port() const { return socket.localPort(); }
    // Takes one request; false when none arrives.
    bool takeRequest(Bytes& request, std::string& address, int& port) {
        // With the 5 second timeout set above, a request that never comes gives false instead of a
        // hang.
        if (socket.waitForIO(true) != 0) return false;
        // The buffer is larger than the expected two bytes, so a longer request is seen as such
        // once the vector is cut to the received size.
        request.assign(16, 0);
        int n = socket.recvPacket(request.data(), int(request.size()), &address, &port);
        if (n < 0) return false;
        request.resize(size_t(n));
        return true;
    }
};

// A worker bound to 127.0.0.1 that has sent one request to the recorder.
class Discovery : public ::testing::Test {
  protected:
    FakeRecorder recorder;
    ServerSearchSocket search;
    std::string client;  // where the request came from
    int clientPort = 0;

    void SetUp() override {
        ASSERT_EQ(search.open("127.0.0.1"), 0);
        // The result 2 matches the two request bytes checked below; a scan that fails gives -1.
        ASSERT_EQ(search.scan("127.0.0.1", recorder.port()), 2);
        Bytes request;
        // Also stores where the request came from. answer() sends there, so it must not be used
        // before this has succeeded.
        ASSERT_TRUE(recorder.takeRequest(request, client, clientPort));
        EXPECT_EQ(request, (Bytes{1, 0}));
        EXPECT_EQ(client, "127.0.0.1");
    }
    void answer(const Bytes& a) {
        ASSERT_EQ(recorder.socket.sendTo(a.data(), int(a.size()), client, clientPort),
                  int(a.size()));
    }
};

bool waitForAnswers(const ServerSearchSocket& search, size_t count) {
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (search.answers().size() < count && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks again after the loop, so an answer that arrives just at the deadline still counts.
    return search.answers().size() >= count;
}

TEST_F(Discovery, EachAnswerIsListedOnceWithNoStaleFields) {
    // A full answer whose text fields fill their width, a short one, and one
    // of the second model-name column.
    Bytes full = serverInfoMessage(1, 1, "ALPHA-RECORDER-12345", 6, "FW-1234567");
    // Only four bytes, sent after a full answer of 44: the fields it does not reach must come out
    // as 0 or empty, not with the values of the answer before it.
    Bytes shortAnswer{2, 0, 'B', 0};
    Bytes other = serverInfoMessage(1, 1, "GAMMA", 0, "2.0");
    for (const Bytes& a : {full, shortAnswer, other})
        answer(a);
    ASSERT_TRUE(waitForAnswers(search, 3));
    // Leaves time for a duplicate entry to appear; the wait above returns as soon as there are
    // three.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto answers = search.answers();
    ASSERT_EQ(answers.size(), 3u) << "each answer once";

    EXPECT_EQ(answers[0].address, "127.0.0.1");
    EXPECT_EQ(answers[0].info.name, "ALPHA-RECORDER-12345");
    EXPECT_EQ(answers[0].info.firmware, "FW-1234567");
    EXPECT_EQ(answers[0].info.port, 5000);
    EXPECT_EQ(answers[0].modelName, "TL4-A");
    EXPECT_EQ(answers[0].bytes, 44u);

    EXPECT_EQ(answers[1].info.name, "B");
    EXPECT_EQ(answers[1].info.modelCode, 0u);
    EXPECT_EQ(answers[1].info.port, 0);
    EXPECT_EQ(answers[1].info.firmware, "");
    EXPECT_EQ(answers[1].modelName, "");
    EXPECT_EQ(answers[1].bytes, 4u);

    EXPECT_EQ(answers[2].info.name, "GAMMA");
    // Both answers carry model code 1 and version 1, yet the first is "TL4-A": the code alone does
    // not settle the name.
    EXPECT_EQ(answers[2].modelName, "TL4-B");
}

TEST_F(Discovery, ANewScanEmptiesTheListAndAFailedOneKeepsIt) {
    answer(serverInfoMessage(9));
    ASSERT_TRUE(waitForAnswers(search, 1));

    EXPECT_EQ(search.scan("not-an-address", recorder.port()), -1);
    EXPECT_EQ(search.answers().size(), 1u);
    EXPECT_EQ(search.scan("127.0.0.1", recorder.port()), 2);
    // The recorder does not answer this second request, so nothing can refill the list before the
    // check.
    EXPECT_TRUE(search.answers().empty());
}

TEST_F(Discovery, StopEndsTheWorkerPromptly) {
    auto started = Clock::now();
    search.stop();
    // stop() only asks the worker to end; wait() blocks until it has, which is what the time limit
    // measures.
    search.wait();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(search.isRunning());
}

}  // namespace
}  // namespace protocol_test
