// veyractl discover against a simulator answering on a loopback port.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CtlRunner.h"
#include "foundation/UdpSocket.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;

TEST(DiscoverCommand, ListsTheAnsweringRecorderOnce) {
    const int discovery = e2e::freeUdpPort();
    ASSERT_GT(discovery, 0);
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--discovery-port", std::to_string(discovery), "--model", "1",
                           "--variant", "6", "--name", "Front", "--firmware", "3.1"}));
    auto r = runCtl({"discover", "--broadcast", "127.0.0.1", "--port", std::to_string(discovery),
                     "--seconds", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The port in the row is the one for connecting, not the discovery port asked. Model 1 with
    // variant 6 prints as TL4-A.
    EXPECT_EQ(r.out, "127.0.0.1 " + std::to_string(sim.port()) + " Front TL4-A 3.1\n");
}

// A recorder reached twice (through two interfaces, or answering a repeated
// request) is listed once: a relay asks the simulator twice and hands both of
// its answers to veyractl.
TEST(DiscoverCommand, ARecorderThatAnswersTwiceIsListedOnce) {
    const int discovery = e2e::freeUdpPort();
    ASSERT_GT(discovery, 0);
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--discovery-port", std::to_string(discovery), "--name", "Twice"}));
    Zu::UdpSocket relay;
    // Port 0 lets the system pick a free one; localPort() below tells veyractl which.
    ASSERT_EQ(relay.bind("127.0.0.1", 0), 0);
    relay.setTimeout(5, 0);
    std::thread relaying([&] {
        std::vector<uint8_t> buffer(256);
        std::string client, from;
        int clientPort = 0, fromPort = 0;
        if (relay.waitForIO(true) != 0) return;
        const int request =
            relay.recvPacket(buffer.data(), int(buffer.size()), &client, &clientPort);
        if (request <= 0) return;
        // The request is copied because the buffer is reused for the answers; otherwise the second
        // round would send the recorder its own first answer.
        const std::vector<uint8_t> asked(buffer.begin(), buffer.begin() + request);
        for (int i = 0; i < 2; ++i) {
            relay.sendTo(asked.data(), int(asked.size()), "127.0.0.1", discovery);
            if (relay.waitForIO(true) != 0) return;
            const int n = relay.recvPacket(buffer.data(), int(buffer.size()), &from, &fromPort);
            // The answer goes to the address the request came from, kept apart in client because
            // receiving the answer fills in from.
            if (n > 0) relay.sendTo(buffer.data(), n, client, clientPort);
        }
    });
    auto r = runCtl({"discover", "--broadcast", "127.0.0.1", "--port",
                     std::to_string(relay.localPort()), "--seconds", "1.5"});
    // Joined before the first ASSERT after the run: a failed one returns from the test, and
    // destroying a thread that is still joinable ends the whole program.
    relaying.join();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One row despite two answers. Its port is the recorder's own, although the answers came
    // through the relay.
    EXPECT_EQ(r.out, "127.0.0.1 " + std::to_string(sim.port()) + " Twice TL16-C 1.0.0\n");
}

TEST(DiscoverCommand, NoAnswerIsAnEmptyList) {
    const int nobody = e2e::freeUdpPort();
    auto r = runCtl({"discover", "--broadcast", "127.0.0.1", "--port", std::to_string(nobody),
                     "--seconds", "0.5"});
    // Finding no recorder counts as success, with nothing printed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace ctltest
