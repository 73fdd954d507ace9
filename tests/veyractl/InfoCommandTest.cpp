// veyractl info, and how every sub-command fails: the exit status and the one
// line in the system's words.
#include <gtest/gtest.h>

#include "CtlRunner.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;

TEST(InfoCommand, PrintsTheRecorderItsCountsAndItsCameras) {
    SimulatorProcess sim;
    // The scenario changes camera 2 alone, so the other three lines show the names and state a
    // camera has by default.
    ASSERT_TRUE(
        sim.start({"--model", "4", "--name", "Gate-Sim", "--firmware", "2.5.1", "--login-id", "77"},
                  "[GENERAL]\nvideoStandard = 1\n[CHANNEL+2]\nname = Lobby Door\nenable = 0\n"));
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole text is compared, so the order of the lines and their spelling are part of what
    // the command promises. Here videoStandard 1 must read PAL, and enable 0 must read disabled.
    EXPECT_EQ(r.out,
              "name: Gate-Sim\n"
              "model: TL4-C\n"
              "version: 2.5.1\n"
              "videoStandard: PAL\n"
              "cameras: 4\n"
              "alarmInputs: 4\n"
              "alarmOutputs: 1\n"
              "audioChannels: 4\n"
              "loginId: 77\n"
              "camera 1: CAM01 (enabled)\n"
              "camera 2: Lobby Door (disabled)\n"
              "camera 3: CAM03 (enabled)\n"
              "camera 4: CAM04 (enabled)\n");
    EXPECT_EQ(r.err, "");
}

TEST(InfoCommand, OptionsMayFollowTheSubCommand) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    // The reverse of the order used elsewhere: the sub-command first and the connection options
    // after it.
    auto r = runCtl(std::vector<std::string>{"info"} + connectArgs(sim));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Nine lines about the recorder, as in the test above, then one for each of the 16 cameras of
    // a simulator started without options.
    EXPECT_EQ(lines(r.out).size(), 9u + 16u);
}

// A recorder whose model code the client does not know: its cameras and
// alarms cannot be counted, and the commands that list them say so.
TEST(InfoCommand, AnUnknownModelCodeFailsInfoAndAlarmWithOneLine) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({}, "[FAULTS]\nmodelCode = 99\n"));
    // Both commands run against the same simulator, so the second also shows that the first
    // failure left the recorder able to answer.
    for (const char* command : {"info", "alarm"}) {
        SCOPED_TRACE(command);
        auto r = runCtl(connectArgs(sim) + std::vector<std::string>{command});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "[DVR-SIM] Unsupported Model 99\n");
        // The lines that could be known without the model must not be printed either: a failed
        // command leaves standard output empty.
        EXPECT_EQ(r.out, "");
    }
}

// The cases below fill the fields by position, so a new field in the middle shifts every one of
// them. The name also becomes part of the test's name, so it must be unique and hold only letters
// and digits.
struct FailureCase {
    const char* name;
    std::vector<std::string> simArgs;
    std::string scenario;
    std::string user;
    std::string password;
    std::vector<std::string> extra;  // further veyractl options
    std::string line;                // what standard error must say
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state: each case starts a simulator with its own options and faults inside the test
// body.
class ConnectionFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConnectionFailureTest, ExitsOneWithOneLineInTheSystemsWords) {
    const FailureCase& c = GetParam();
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start(c.simArgs, c.scenario));
    // The case's extra options go between the connection options and the sub-command, so they are
    // parsed as options of the same run.
    auto r =
        runCtl(connectArgs(sim, c.user, c.password) + c.extra + std::vector<std::string>{"info"});
    EXPECT_EQ(r.exitCode, 1);
    // Compared whole, so a second line or a missing line end fails the case as surely as a wrong
    // text.
    EXPECT_EQ(r.err, c.line + "\n");
    EXPECT_EQ(r.out, "");
}

// Only the first two cases give wrong credentials; the others log in as Admin with 00000000 and
// fail by a refusal or an injected fault. In SilentAfterDescription the 2 second timeout runs out
// well before the 30 seconds of silence, so the client's own deadline must end the run.
// CutConfigurationDocument allows 15 seconds but expects the disconnection to be reported, not a
// timeout. ProtocolVersion2 expects the address in the brackets where the others have the
// recorder's name. The lambda at the end names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Failures, ConnectionFailureTest,
    ::testing::Values(
        FailureCase{"WrongPassword", {}, "", "Admin", "wrong", {}, "[DVR-SIM] Invalid Password"},
        FailureCase{"UnknownUser", {}, "", "Visitor", "00000000", {}, "[DVR-SIM] Invalid ID"},
        FailureCase{"SearchMode",
                    {"--refuse", "4"},
                    "",
                    "Admin",
                    "00000000",
                    {},
                    "[DVR-SIM] Server is SEARCH mode"},
        FailureCase{"BackupMode",
                    {"--refuse", "5"},
                    "",
                    "Admin",
                    "00000000",
                    {},
                    "[DVR-SIM] Server is BACKUP mode"},
        FailureCase{"RefusalWithoutText",
                    {"--refuse", "3"},
                    "",
                    "Admin",
                    "00000000",
                    {},
                    "[DVR-SIM] Login refused (code 3)"},
        FailureCase{"ProtocolVersion2",
                    {},
                    "[FAULTS]\nprotocolVersion = 2\n",
                    "Admin",
                    "00000000",
                    {},
                    "[127.0.0.1] Invalid network protocol version"},
        FailureCase{"SilentAfterDescription",
                    {},
                    "[FAULTS]\ncommand.silenceAfter = 1\ncommand.silenceSeconds = 30\n",
                    "Admin",
                    "00000000",
                    {"--timeout", "2"},
                    "[DVR-SIM] Timed out after 2 seconds"},
        FailureCase{"ClosedAfterDescription",
                    {},
                    "[FAULTS]\ncommand.closeAfter = 1\n",
                    "Admin",
                    "00000000",
                    {},
                    "[DVR-SIM] Disconnected"},
        FailureCase{"CutConfigurationDocument",
                    {},
                    "[FAULTS]\ncommand.halfHeaderAfter = 2\n",
                    "Admin",
                    "00000000",
                    {"--timeout", "15"},
                    "[DVR-SIM] Disconnected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionFailure, NoRecorderListeningIsAConnectFailure) {
    // Declared outside the block so that the number outlives the simulator, which is gone at the
    // closing brace. The client then tries a port that was real a moment ago but has no listener.
    int port;
    {
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start());
        port = sim.port();
    }
    // The options are written out because connectArgs needs a simulator, and there is none by now.
    auto r = runCtl({"info", "--host", "127.0.0.1", "--port", std::to_string(port), "--user",
                     "Admin", "--password", "00000000"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed to connect [127.0.0.1]\n");
}

// The parameter is the complete argument list. No simulator runs for these cases: a command line
// that was wrongly accepted would go on to connect or do its work and not end with status 2.
class UsageErrorTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageErrorTest, PrintsTheUsageAndExitsTwo) {
    auto r = runCtl(GetParam());
    EXPECT_EQ(r.exitCode, 2);
    // Searched for, not compared, so a line about the particular mistake may stand beside the
    // usage text.
    EXPECT_NE(r.err.find("usage: veyractl"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// Supplies an address and a user, so that a case built on it is not refused for lacking those.
const std::vector<std::string> kHost = {"--host", "127.0.0.1", "--user", "Admin"};

// Some values are wrong in themselves, such as port 70000, which is above the 65535 a port can
// have. Others are wrong only in their place: --channel is an option of snapshot but not of info,
// and preset-go needs --value but does not go with --seconds. These tests have no names and are
// numbered by position, so the port case is number 6 and a case inserted before it renumbers it.
INSTANTIATE_TEST_SUITE_P(
    Usage, UsageErrorTest,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"fly"},
        std::vector<std::string>{"info", "--colour"}, std::vector<std::string>{"info"},
        std::vector<std::string>{"info", "--host", "127.0.0.1"},
        kHost + std::vector<std::string>{"info", "extra"},
        kHost + std::vector<std::string>{"info", "--port", "70000"},
        kHost + std::vector<std::string>{"info", "--timeout", "-1"},
        kHost + std::vector<std::string>{"info", "--channel", "1"},
        kHost + std::vector<std::string>{"snapshot", "--output", "a.bmp"},
        kHost + std::vector<std::string>{"snapshot", "--channel", "17", "--output", "a.bmp"},
        kHost + std::vector<std::string>{"record", "--channel", "1", "--output", "a.avi"},
        kHost + std::vector<std::string>{"events", "--count", "0"},
        kHost + std::vector<std::string>{"events", "--seconds", "soon"},
        std::vector<std::string>{"discover", "--broadcast", "everyone"},
        std::vector<std::string>{"discover", "--host", "127.0.0.1"},
        kHost + std::vector<std::string>{"config"},
        kHost + std::vector<std::string>{"config", "get"},
        kHost + std::vector<std::string>{"config", "put", "--output", "x"},
        kHost + std::vector<std::string>{"alarm", "--output", "5", "on"},
        kHost + std::vector<std::string>{"alarm", "--output", "1", "maybe"},
        kHost + std::vector<std::string>{"ptz", "--channel", "1"},
        kHost + std::vector<std::string>{"ptz", "--channel", "1", "--command", "spin"},
        kHost +
            std::vector<std::string>{"ptz", "--channel", "1", "--command", "up", "--value", "101"},
        kHost + std::vector<std::string>{"ptz", "--channel", "1", "--command", "preset-go"},
        kHost + std::vector<std::string>{"ptz", "--channel", "1", "--command", "preset-go",
                                         "--value", "5", "--seconds", "1"},
        std::vector<std::string>{"servers"},
        std::vector<std::string>{"servers", "add", "X", "--host", "h"},
        std::vector<std::string>{"servers", "list", "X"},
        std::vector<std::string>{"servers", "remove"},
        std::vector<std::string>{"info", "--server", "X", "--host", "h"}));

}  // namespace
}  // namespace ctltest
