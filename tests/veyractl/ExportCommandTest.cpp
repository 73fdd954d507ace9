// veyractl export against the simulator's archive, and veyractl record into
// fragmented MP4 cut off by SIGKILL; ffprobe, ffmpeg and sha256sum are the
// oracles.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "CtlRunner.h"
#include "support/ArchiveScenario.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;
using veyra_test::haveProgram;
using veyra_test::runCommand;

// Length in seconds as ffprobe reads it from the container. A file ffprobe rejects gives -1, and
// output that is no number gives 0 through atof, so either one falls outside the ranges the tests
// accept.
double duration(const std::string& path) {
    auto r = runCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                         "default=nw=1:nk=1", path});
    return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1;
}

// Decodes the whole file and throws the pictures away, so damage anywhere in it shows, not just in
// the header. An empty string means a clean decode; the exit code is appended so that a failure
// without any message is not taken for one.
std::string decodeErrors(const std::string& path) {
    auto r = runCommand({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}, 300);
    return r.out + r.err + (r.exitCode == 0 ? "" : "(exit " + std::to_string(r.exitCode) + ")");
}

// Counts the names that do not begin with a dot, which leaves out "." and ".." but hidden files as
// well. A folder that cannot be opened also counts as 0.
int entries(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

class ExportCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here, like a failed ASSERT below, keeps googletest from running the test body, so
        // the tests can rely on a running simulator.
        if (!haveProgram("ffprobe") || !haveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg tools";
        ASSERT_TRUE(sim_.start({"--model", "4"}, testsupport::archiveScenario(
                                                      "2025-03-10", {{1, "10:00", "10:05", 1}})))
            << sim_.output();
    }
    // The connection options go before the sub-command and the options under test after it.
    veyra_test::CommandResult exportClip(const std::vector<std::string>& args) {
        return runCtl(connectArgs(sim_) + std::vector<std::string>{"export"} + args);
    }
    // Both members are built anew for each test, so files and recorder state do not carry over
    // from one test to the next.
    SimulatorProcess sim_;
    veyra_test::TempDir dir_;
};

TEST_F(ExportCommand, WritesTheRangeAsMp4WithAManifest) {
    const std::string mp4 = dir_.file("lobby.mp4");
    auto r = exportClip({"--channel", "1", "--from", "2025-03-10 10:01:00", "--to",
                         "2025-03-10 10:03:00", "--output", mp4});
    // Fatal, because the checks below need the finished file.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Exported '" + mp4 + "'\nManifest '" + mp4 + ".sha256'\n");
    EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
    // 10:01:00 to 10:03:00 is 120 seconds; one second either way is allowed.
    EXPECT_NEAR(duration(mp4), 120.0, 1.0);
    EXPECT_EQ(decodeErrors(mp4), "");
    // The manifest holds the bare file name, so sha256sum has to run inside the folder to find the
    // clip.
    auto check = runCommand({"sh", "-c", "cd '" + dir_.path() + "' && sha256sum -c lobby.mp4.sha256"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "lobby.mp4: OK\n");
    // The clip and its manifest; a working file left under a visible name would make it three.
    EXPECT_EQ(entries(dir_.path()), 2);
}

TEST_F(ExportCommand, UsageErrorsAndMissingRecordings) {
    const std::string mp4 = dir_.file("x.mp4");
    // In order: no end time, an end before the start, a time without seconds, a file type other
    // than .mp4, and a channel number that is too high.
    const std::vector<std::vector<std::string>> usage = {
        {"--channel", "1", "--from", "2025-03-10 10:01:00", "--output", mp4},
        {"--channel", "1", "--from", "2025-03-10 10:02:00", "--to", "2025-03-10 10:01:00",
         "--output", mp4},
        {"--channel", "1", "--from", "2025-03-10 10:01", "--to", "2025-03-10 10:02:00", "--output",
         mp4},
        {"--channel", "1", "--from", "2025-03-10", "--to", "2025-03-11", "--output",
         dir_.file("x.mkv")},
        {"--channel", "17", "--from", "2025-03-10", "--to", "2025-03-11", "--output", mp4},
    };
    for (const auto& args : usage) {
        auto r = exportClip(args);
        // The third argument from the end is the value before --output: the end time, or the start
        // time in the first case, which has no --to.
        EXPECT_EQ(r.exitCode, 2) << args[args.size() - 3] << ": " << r.err;
    }
    // Well-formed, but an hour past the recorded five minutes, so the recorder has to be asked and
    // the status is 1, not 2.
    auto none = exportClip({"--channel", "1", "--from", "2025-03-10 11:00:00", "--to",
                            "2025-03-10 11:10:00", "--output", mp4});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "[DVR-SIM] No data\n");
    // Channel 9 passes the option check that stops 17; it fails only because this recorder has no
    // such camera.
    auto missing = exportClip({"--channel", "9", "--from", "2025-03-10 10:00:00", "--to",
                               "2025-03-10 10:01:00", "--output", mp4});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "[DVR-SIM] has no camera 9\n");
    // Every run above shares this folder, so one count covers the usage errors and both failures.
    EXPECT_EQ(entries(dir_.path()), 0) << "nothing is left behind";
}

// A live recording into fragmented MP4 killed with SIGKILL after 20 seconds
// plays to within 2 seconds of the kill.
TEST(RecordCommandMp4, KilledAfterTwentySecondsPlaysToWithinTwoSecondsOfTheKill) {
    if (!haveProgram("ffprobe") || !haveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg tools";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "6"}, "[CHANNEL+1]\ncoding = 5\nresolution = 2\n"
                                            "frameRate = 1\naudio = 1\ntone = 1000\n"));
    veyra_test::TempDir dir;
    const std::string mp4 = dir.file("gate.mp4");
    veyra_test::BackgroundProcess ctl;
    // Runs in the background because the test needs its process id while it records. The 120
    // seconds asked for exceed the 60 second wait below, so the recording cannot end by itself
    // first.
    ASSERT_TRUE(ctl.start(
        std::vector<std::string>{e2e::veyractlPath()} + connectArgs(sim) +
        std::vector<std::string>{"record", "--channel", "1", "--seconds", "120", "--output", mp4}));
    // Counts pictures in the simulator's journal instead of timing the run, so a slow start does
    // not shorten the recording.
    auto framesSent = [&] {
        size_t n = 0;
        for (const auto& e : sim.journal("live", "out"))
            n += e.type == 26;
        return n;
    };
    // 20 seconds of pictures at 15 a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends at 300 pictures (300 / 15 = 20 seconds) or at the deadline; the assertion after it
    // tells the two apart.
    while (std::chrono::steady_clock::now() < deadline && framesSent() < 300)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(framesSent(), 300u) << "no pictures were sent";
    // SIGKILL cannot be caught, so veyractl gets no chance to finish the file: what plays is what
    // it had already written.
    kill(ctl.pid(), SIGKILL);
    EXPECT_EQ(ctl.waitExit(10000), -1);
    const double played = duration(mp4);
    printf("figure fmp4_killed_after_s 20.0 s\nfigure fmp4_playable_s %.2f s\n", played);
    // 20 seconds less the 2 that may be lost. The upper bound leaves half a second for pictures
    // sent between the last count and the kill.
    EXPECT_GE(played, 18.0);
    EXPECT_LE(played, 20.5);
    EXPECT_EQ(decodeErrors(mp4), "");
    auto streams = runCommand({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                               "-of", "default=nw=1:nk=1", mp4});
    // One line per stream in file order, so the picture stream must come before the sound.
    EXPECT_EQ(streams.out, "h264\naac\n");
}

}  // namespace
}  // namespace ctltest
