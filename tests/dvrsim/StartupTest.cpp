// The command line: the listening line, side-by-side simulators, ending, and
// clear refusals of bad arguments.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "SimHarness.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace simtest;

// All ten are started before the first login, so each one has to serve while the others are
// running. They are kept in the vector by pointer and are all stopped by their destructors if an
// ASSERT ends the test early.
TEST(Startup, TenSimulatorsSideBySideEachServeAndEndCleanly) {
    std::vector<std::unique_ptr<Simulator>> sims;
    std::set<int> ports;
    // The discovery port reads 0 because the harness passes --discovery-port 0 when a test gives
    // none.
    const std::regex line(R"(^veyra-dvrsim listening on 127\.0\.0\.1:[0-9]+ discovery 0$)");
    for (int i = 0; i < 10; ++i) {
        sims.push_back(std::make_unique<Simulator>());
        ASSERT_TRUE(sims.back()->start()) << "simulator " << i;
        EXPECT_TRUE(std::regex_match(sims.back()->line(), line)) << sims.back()->line();
        // A simulator uses its base port and the four after it. insert reports false for a number
        // already in the set, so an overlap between any two simulators shows up.
        for (int p = 0; p < 5; ++p)
            EXPECT_TRUE(ports.insert(sims.back()->port() + p).second) << "ports are not shared";
    }
    for (auto& sim : sims) {
        Session s;
        ASSERT_TRUE(openSession(sim->port(), &s));
        EXPECT_TRUE(s.accepted());
    }
    for (auto& sim : sims)
        EXPECT_EQ(sim->stop(), 0) << "SIGTERM ends it with 0";
}

TEST(Startup, DurationEndsItWithZero) {
    // Run directly and not through the harness, since the process has to end by itself after half
    // a second, without SIGTERM.
    const auto r = veyra_test::runCommand(
        {DVRSIM_PROGRAM, "--port", "0", "--discovery-port", "0", "--duration", "0.5"}, 20);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Position 0: the listening line must be the first thing printed.
    EXPECT_EQ(r.out.find("veyra-dvrsim listening on 127.0.0.1:"), 0u) << r.out;
}

// A journal that reaches the file-size limit loses its further lines; the
// simulator goes on serving and ends cleanly.
TEST(Startup, AJournalPastTheFileSizeLimitFailsItsWritesNotTheSimulator) {
    if (!veyra_test::haveProgram("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
    constexpr long kLimit = 1024;
    Simulator sim;
    // Going over this limit raises SIGXFSZ, which by default kills the process, so the simulator
    // has to outlive the signal as well as the failed write. The "--" ends prlimit's own options.
    sim.runUnder({"prlimit", "--fsize=" + std::to_string(kLimit), "--"});
    ASSERT_TRUE(sim.start({"--journal", sim.journalPath()}));
    // Each login journals a few hundred bytes.
    for (int i = 0; i < 6; ++i) {
        Session s;
        ASSERT_TRUE(openSession(sim.port(), &s)) << "session " << i;
        EXPECT_TRUE(s.accepted());
    }
    const std::string journal = veyra_test::readFile(sim.journalPath());
    // The lower bound shows that the journal was really being written, the upper one that the
    // limit was in force.
    EXPECT_GT(journal.size(), size_t(kLimit / 2));
    EXPECT_LE(journal.size(), size_t(kLimit));
    // Stopped by hand to check that the exit code is still 0 after the failed writes.
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Startup, BadArgumentsAreRefusedWithAReason) {
    veyra_test::TempDir dir;
    // A misspelt key in a scenario file shows that the parser's message, with section and key,
    // reaches the error output.
    const std::string bad = dir.file("bad.ini");
    ASSERT_TRUE(veyra_test::writeFile(bad, "[CHANNEL+2]\ncodng = 5\n"));
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Some rows sit just past a limit. Port 65533 fails because the simulator also needs the next
    // four, up to 65537, beyond 65535. The 20-character password leaves no room for the NUL in its
    // 20-byte field, and 256 does not fit the single byte of a refusal code.
    const Case cases[] = {
        {{"--model", "10"}, "--model"},
        {{"--port", "x"}, "--port"},
        {{"--port", "65533"}, "--port"},
        {{"--user", "nopassword"}, "--user"},
        {{"--user", "a b:c"}, "--user"},
        {{"--user", "name:01234567890123456789"}, "--user"},
        {{"--refuse", "256"}, "--refuse"},
        {{"--duration", "-1"}, "--duration"},
        {{"--bogus"}, "unknown option"},
        {{"--scenario", dir.file("missing.ini")}, "cannot read the scenario"},
        {{"--scenario", bad}, "[CHANNEL+2] codng"},
        {{"--journal", dir.file("no/such/folder/j.txt")}, "journal"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {DVRSIM_PROGRAM, "--port", "0", "--discovery-port", "0"};
        // The row's arguments follow the valid ones, so a second --port comes after the good
        // --port 0.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = veyra_test::runCommand(argv, 20);
        EXPECT_NE(r.exitCode, 0) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[0] << ": " << r.err;
        // The refusal must come before the simulator announces that it is listening.
        EXPECT_EQ(r.out.find("listening"), std::string::npos) << c.args[0];
    }
}

TEST(Startup, TakenPortIsReported) {
    Simulator first;
    ASSERT_TRUE(first.start());
    // The duration ends the second simulator by itself if it should start after all, well before
    // the 20 second limit.
    const auto r = veyra_test::runCommand({DVRSIM_PROGRAM, "--port", std::to_string(first.port()),
                                           "--discovery-port", "0", "--duration", "5"},
                                          20);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot listen"), std::string::npos) << r.err;
}

TEST(Startup, HelpShowsTheCommandLine) {
    const auto r = veyra_test::runCommand({DVRSIM_PROGRAM, "--help"}, 20);
    // Asking for help is no error: exit code 0, and the text goes to standard output.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--discovery-port"), std::string::npos);
}

}  // namespace
