// Whatever a client sends, the simulator ends that connection cleanly and
// serves on; it never crashes (the sanitiser build aborts on a fault, and the
// exit code would show it).
#include <gtest/gtest.h>

#include <random>

#include "SimHarness.h"

namespace {

using namespace simtest;

TEST(Robustness, BadInputEndsOnlyThatConnection) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session streaming;
    Client live;
    Message result;
    ASSERT_TRUE(openSession(sim.port(), &streaming));
    ASSERT_TRUE(openSecondary(sim.port(), 1, streaming.loginId, &live, &result));
    ASSERT_TRUE(liveRequest(streaming, true, 1));

    struct Case {
        const char* name;
        Bytes afterLogin;
    };
    const Case cases[] = {
        {"type 0", {0, 0}},
        {"type 255", {255, 0}},
        {"a second login", loginRequest("Admin", "00000000", 0)},
        {"upload announcing 4 GiB", {7, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
        {"upload announcing 2 MiB", {7, 0, 0x00, 0x20, 0x00, 0x00}},
        {"reply type from a client", {26, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(openSession(sim.port(), &s)) << c.name;
        ASSERT_TRUE(s.command.send(c.afterLogin)) << c.name;
        EXPECT_TRUE(s.command.closedWithin(5)) << c.name;
    }

    // Cut messages and noise on every port, then the peer goes away.
    std::mt19937 random(4);
    for (int offset = 0; offset <= 4; ++offset) {
        for (int round = 0; round < 5; ++round) {
            Client c;
            ASSERT_TRUE(c.connect(sim.port() + offset));
            Bytes noise(size_t(random() % 200));
            for (auto& b : noise)
                b = uint8_t(random());
            if (round == 0) {
                const Bytes login = loginRequest("Admin", "00000000", 0);
                noise.assign(login.begin(), login.begin() + 20);  // a cut login
            }
            c.send(noise);
            c.socket().close();
        }
    }
    // A secondary connection that sends after its login is ended too.
    Client chatty;
    ASSERT_TRUE(openSecondary(sim.port(), 3, streaming.loginId, &chatty, &result));
    ASSERT_TRUE(chatty.send({9, 0}));
    EXPECT_TRUE(chatty.closedWithin(5));

    // The first session streams on throughout.
    Frame f;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(readFrame(live, &f));
    // A client that vanishes in the middle of sixteen streams.
    {
        Session s;
        Client l;
        ASSERT_TRUE(openSession(sim.port(), &s));
        ASSERT_TRUE(openSecondary(sim.port(), 1, s.loginId, &l, &result));
        ASSERT_TRUE(liveRequest(s, true, 0));
        ASSERT_TRUE(readFrame(l, &f));
    }
    Session last;
    ASSERT_TRUE(openSession(sim.port(), &last));
    EXPECT_TRUE(last.accepted());
    EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
