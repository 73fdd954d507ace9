// veyractl alarm and ptz: states, switching an output, and the PTZ request
// sequences as the recorder receives them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "CtlRunner.h"
#include "protocol/MessageTypes.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;
using Bytes = std::vector<uint8_t>;

TEST(AlarmCommand, PrintsEveryInputAndOutputState) {
    SimulatorProcess sim;
    // The scenario's section numbers count from 1 as the printed ones do: ALARMIN+2 gives "input
    // 2: on" and ALARMOUT+3 gives "output 3: on".
    ASSERT_TRUE(sim.start({"--model", "5"}, "[ALARMIN+2]\nstate = 1\n[ALARMOUT+3]\nstate = 1\n"));
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"alarm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "input 1: off\ninput 2: on\ninput 3: off\ninput 4: off\ninput 5: off\n"
              "input 6: off\ninput 7: off\ninput 8: off\n"
              "output 1: off\noutput 2: off\noutput 3: on\noutput 4: off\n");
}

TEST(AlarmCommand, SwitchesAnOutputAndShowsTheConfirmedState) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "5"}));
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"alarm", "--output", "2", "on"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("output 2: on\n"), std::string::npos) << r.out;
    // Holds the last matching request, and stays empty if none was sent, which fails the
    // comparison below.
    Bytes sent;
    for (const auto& e : sim.journal("command", "in"))
        if (e.type == protocol::type::kAlarmOutSet) sent = e.head;
    // Outputs count from zero in the request: output 2 on the command line is sent as 1. The last
    // byte is the new state, 1 for on.
    EXPECT_EQ(sent, (Bytes{protocol::type::kAlarmOutSet, 0, 1, 1}));

    // Uses the same recorder, whose output 2 is still on from the first run, so "off" has to be a
    // real change.
    r = runCtl(connectArgs(sim) + std::vector<std::string>{"alarm", "--output", "2", "off"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("output 2: off\n"), std::string::npos) << r.out;
}

TEST(AlarmCommand, AnOutputTheModelLacksIsAFailure) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "7"}));  // one alarm output
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"alarm", "--output", "2", "on"});
    EXPECT_EQ(r.exitCode, 1);
    // No --name was given to the simulator, so its default name stands in the brackets. The match
    // is exact: nothing else may appear on standard error.
    EXPECT_EQ(r.err, "[DVR-SIM] has no alarm output 2\n");
}

// The PTZ requests (type 61) the recorder received: channel, command and the
// first two data bytes of each.
std::vector<Bytes> ptzRequests(const SimulatorProcess& sim) {
    std::vector<Bytes> out;
    for (const auto& e : sim.journal("command", "in")) {
        if (e.type != protocol::type::kPtz) continue;
        // ASSERT_EQ works only in functions returning void, so a wrong size is recorded with
        // EXPECT_EQ and the walk goes on.
        EXPECT_EQ(e.size, 14);
        // Drops the first two bytes and keeps the four at offsets 2 to 5. A shorter head adds no
        // entry, so it shows up as a missing request.
        if (e.head.size() >= 6) out.push_back(Bytes(e.head.begin() + 2, e.head.begin() + 6));
    }
    return out;
}

// The PTZ requests once `count` of them have reached the recorder's journal
// (veyractl may end before the recorder has read the last one), or after 5 s.
std::vector<Bytes> ptzRequests(const SimulatorProcess& sim, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<Bytes> requests = ptzRequests(sim);
    // Stops as soon as enough requests are there and returns the whole list, so a surplus request
    // already recorded also fails the caller's comparison. After the deadline the short list is
    // returned and the caller's check reports it.
    while (requests.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        requests = ptzRequests(sim);
    }
    return requests;
}

// One command line and the requests it must cause. The name ends up in the test's name, so it may
// hold letters and digits but no blanks or dashes. The args follow "ptz --channel 3".
struct PtzCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<Bytes> requests;  // channel, command, data 0, data 1
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const PtzCase& c, std::ostream* os) {
    *os << c.name;
}

class PtzCommandTest : public ::testing::TestWithParam<PtzCase> {};

TEST_P(PtzCommandTest, SendsThePanesRequestSequence) {
    const PtzCase& c = GetParam();
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"ptz", "--channel", "3"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares the whole sequence, so order and repeated stops count as well as content.
    EXPECT_EQ(ptzRequests(sim, c.requests.size()), c.requests);
}

// Channels count from zero in the request, so the --channel 3 of these cases is sent as 2. Command
// 1 is the stop.
const Bytes kStop = {2, 1, 0, 0};

// Each sequence opens with a stop, and the timed moves also end with one; presets and tours do
// not. Directions carry the speed in both data bytes: up at 80 gives {2, 2, 80, 80}. Zoom, focus
// and iris carry it in the first alone, and zoom and focus send an extra request (16 or 17) ahead
// of the move. Without --value, the moves here use 60 and tour-stop uses 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PtzCommandTest,
    ::testing::Values(
        PtzCase{"Stop", {"--command", "stop"}, {kStop}},
        PtzCase{"UpThenStop",
                {"--command", "up", "--value", "80", "--seconds", "0.3"},
                {kStop, {2, 2, 80, 80}, kStop}},
        PtzCase{"DownRightAtTheDefaultSpeed",
                {"--command", "down-right", "--seconds", "0.2"},
                {kStop, {2, 9, 60, 60}, kStop}},
        PtzCase{"ZoomInAnnouncesTheZoom",
                {"--command", "zoom-in", "--value", "30", "--seconds", "0.2"},
                {kStop, {2, 16, 30, 0}, {2, 10, 30, 0}, kStop}},
        PtzCase{"FocusFarAnnouncesTheFocus",
                {"--command", "focus-far", "--seconds", "0.2"},
                {kStop, {2, 17, 60, 0}, {2, 13, 60, 0}, kStop}},
        PtzCase{"IrisOpen",
                {"--command", "iris-open", "--value", "10", "--seconds", "0.2"},
                {kStop, {2, 14, 10, 0}, kStop}},
        PtzCase{"PresetGo", {"--command", "preset-go", "--value", "17"}, {kStop, {2, 22, 17, 0}}},
        PtzCase{"PresetClear",
                {"--command", "preset-clear", "--value", "128"},
                {kStop, {2, 21, 128, 0}}},
        PtzCase{"TourStart", {"--command", "tour-start", "--value", "20"}, {kStop, {2, 29, 20, 0}}},
        PtzCase{"TourStopDefault", {"--command", "tour-stop"}, {kStop, {2, 30, 1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PtzCommand, AMoveCutShortByTheTimeLimitStillEndsWithAStop) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    // The move would last 20 seconds but the whole run may take 2, so the limit strikes while the
    // camera is still moving.
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"ptz", "--channel", "1",
                                                                "--command", "left", "--seconds",
                                                                "20", "--timeout", "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[DVR-SIM] Timed out after 2 seconds\n");
    const auto requests = ptzRequests(sim, 3);
    // Must be an ASSERT: the lines below index the list, which may be shorter if the wait ran out.
    // The three are the opening stop, the move and the closing stop.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], (Bytes{0, 4, 60, 60}));
    EXPECT_EQ(requests[2], (Bytes{0, 1, 0, 0}));
}

TEST(PtzCommand, CtrlCDuringAMoveSendsTheStop) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    veyra_test::BackgroundProcess ctl;
    ASSERT_TRUE(ctl.start(std::vector<std::string>{e2e::veyractlPath()} + connectArgs(sim) +
                          std::vector<std::string>{"ptz", "--channel", "1", "--command", "right",
                                                   "--seconds", "60"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Two requests, the opening stop and the move, show that the move is under way. An interrupt
    // sent earlier could end the program before there was anything to stop.
    while (ptzRequests(sim).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ptzRequests(sim).size(), 2u) << "the move did not start";
    // SIGINT is the signal a terminal sends for Ctrl-C.
    kill(ctl.pid(), SIGINT);
    // Leaves veyractl time to act on the interrupt before terminate() is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ctl.terminate(10000), 0);
    const auto requests = ptzRequests(sim, 3);
    ASSERT_EQ(requests.size(), 3u);
    // The third request can only come from the interrupt, as the move itself had 60 seconds to
    // run.
    EXPECT_EQ(requests[2], (Bytes{0, 1, 0, 0}));
}

}  // namespace
}  // namespace ctltest
