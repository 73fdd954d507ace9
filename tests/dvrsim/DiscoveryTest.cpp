// Discovery answers go back to the asker's address and port, and nowhere else.
#include <gtest/gtest.h>

#include <string>

#include "SimHarness.h"
#include "foundation/UdpSocket.h"

namespace {

using namespace simtest;

// A datagram socket on a loopback address, port chosen by the system.
struct Asker {
    Zu::UdpSocket socket;
    // Port 0 lets the system choose, so askers differ in both address and port, and an answer sent
    // to the wrong one shows up.
    bool bind(const std::string& address) {
        return socket.create() == 0 && socket.bind(address, 0) == 0;
    }
    // The datagrams that arrive within `ms`.
    std::vector<Bytes> receive(int ms) {
        std::vector<Bytes> got;
        socket.setTimeout(0, ms * 1000);
        while (socket.waitForIO(true) == 0) {
            // The buffer is far larger than an answer, so an overlong datagram shows in the size
            // check instead of being cut to fit.
            Bytes b(2048);
            std::string from;
            int port = 0;
            const int n = socket.recvPacket(b.data(), int(b.size()), &from, &port);
            if (n < 0) break;
            b.resize(size_t(n));
            got.push_back(b);
        }
        return got;
    }
};

TEST(Discovery, EachAskerGetsOneAnswerAtItsOwnAddress) {
    Simulator sim;
    ASSERT_TRUE(sim.start({"--discovery-port", "0", "--name", "Yard", "--model", "3", "--variant",
                           "5", "--firmware", "9.9"}));
    ASSERT_EQ(sim.discoveryPort(), 0) << "0 turns discovery off";
    // The first simulator only shows that port 0 means off; it is stopped before the one under
    // test starts.
    sim.stop();

    // Find a free datagram port for the simulator's discovery.
    Zu::UdpSocket probe;
    ASSERT_EQ(probe.create(), 0);
    ASSERT_EQ(probe.bind("127.0.0.1", 0), 0);
    const int port = probe.localPort();
    // The probe has to let go of the port before the simulator can bind it.
    probe.close();

    Simulator withDiscovery;
    ASSERT_TRUE(withDiscovery.start({"--discovery-port", std::to_string(port), "--name", "Yard",
                                     "--model", "3", "--variant", "5", "--firmware", "9.9"}));
    ASSERT_EQ(withDiscovery.discoveryPort(), port);

    Asker first, second, bystander;
    ASSERT_TRUE(first.bind("127.0.0.1"));
    ASSERT_TRUE(second.bind("127.0.0.2"));
    ASSERT_TRUE(bystander.bind("127.0.0.3"));
    const uint8_t request[2] = {1, 0};
    ASSERT_EQ(first.socket.sendTo(request, 2, "127.0.0.1", port), 2);
    ASSERT_EQ(second.socket.sendTo(request, 2, "127.0.0.1", port), 2);
    // Not a discovery request: no answer.
    const uint8_t other[2] = {3, 0};
    ASSERT_EQ(bystander.socket.sendTo(other, 2, "127.0.0.1", port), 2);

    for (Asker* a : {&first, &second}) {
        // receive() goes on waiting after the first datagram, so a second answer would make the
        // count 2. Answers for the second asker queue in its socket meanwhile.
        const auto answers = a->receive(1500);
        ASSERT_EQ(answers.size(), 1u) << "one answer per request";
        const Bytes& d = answers[0];
        ASSERT_EQ(d.size(), 44u);
        EXPECT_EQ(d[0], 2);
        EXPECT_EQ(textField(d, 2, 20), "Yard");
        EXPECT_EQ(be32(d, 22), 3u);
        EXPECT_EQ(be16(d, 26), 1u);
        // This is the port for sessions, not the discovery port the request went to.
        EXPECT_EQ(be16(d, 28), withDiscovery.port());
        EXPECT_EQ(d[31], 5);
        EXPECT_EQ(textField(d, 34, 10), "9.9");
    }
    // The bystander's datagram went out before the waits above, so a wrong answer would have had
    // ample time to arrive.
    EXPECT_TRUE(bystander.receive(500).empty()) << "no answer to anything but a request";
}

}  // namespace
