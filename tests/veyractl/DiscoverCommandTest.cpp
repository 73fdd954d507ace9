// veyractl discover against a simulator answering on a loopback port.
#include <gtest/gtest.h>

#include "CtlRunner.h"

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
    EXPECT_EQ(r.out, "127.0.0.1 " + std::to_string(sim.port()) + " Front TL4-A 3.1\n");
}

TEST(DiscoverCommand, NoAnswerIsAnEmptyList) {
    const int nobody = e2e::freeUdpPort();
    auto r = runCtl({"discover", "--broadcast", "127.0.0.1", "--port", std::to_string(nobody),
                     "--seconds", "0.5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace ctltest
