// veyractl snapshot and record against the simulator, with outside tools as
// oracles: ffmpeg decodes the recorder's own stream for the snapshot, and
// ffprobe, ffmpeg and the RIFF walker check the recordings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "CtlRunner.h"
#include "RecordingListener.h"
#include "support/RiffWalker.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;
using veyra_test::haveProgram;
using veyra_test::runCommand;

// Each byte passes through uint8_t because char may be signed: 0xC0 would otherwise widen to
// 0xFFFFFFC0 and spoil the higher bytes. The bytes C0 02 00 00 give 704. Nothing checks the range,
// so the caller must make sure that at + 3 lies inside the string.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
// The result is unsigned; toneOf casts it to int16_t to get a signed sample, so FF FF becomes -1.
uint16_t le16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// A snapshot file read back: its header fields and its rows top row first.
struct Snapshot {
    // Both sizes stay 0 when the file is too short to hold a header.
    int width = 0;
    int height = 0;
    std::string topDown;  // width x 3 bytes per row, BGR
};

// Checks the snapshot layout (58-byte header, 24 bits, rows bottom-up
// without padding) and returns the picture.
Snapshot readSnapshot(const std::string& path) {
    Snapshot s;
    const std::string b = veyra_test::readFile(path);
    EXPECT_GE(b.size(), 58u);
    // Without this return the header reads below would run past the end of a short file.
    if (b.size() < 58) return s;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), b.size());
    // The pixels start after 14 bytes of file header, 40 bytes of picture header and 4 more bytes.
    EXPECT_EQ(le32(b, 10), 58u);
    EXPECT_EQ(le32(b, 14), 40u);
    s.width = int(le32(b, 18));
    s.height = int(le32(b, 22));
    EXPECT_EQ(le16(b, 26), 1);
    EXPECT_EQ(le16(b, 28), 24);
    EXPECT_EQ(le32(b, 30), 0u);
    // The widths met in these tests, 352 and 704, give rows of 1056 and 2112 bytes. Both are
    // multiples of four, so the usual row padding of the format would add nothing to them.
    const size_t row = size_t(s.width) * 3;
    EXPECT_EQ(le32(b, 34), row * size_t(s.height));
    EXPECT_EQ(b.size(), 58 + row * size_t(s.height));
    // The header's sizes must agree with the file before they are used as offsets, because substr
    // throws when its start lies past the end.
    if (b.size() != 58 + row * size_t(s.height)) return s;
    // The last row in the file is the top one, so it is copied first. With 480 rows of 2112 bytes,
    // y = 479 starts at byte 1011706.
    for (int y = s.height - 1; y >= 0; --y)
        s.topDown += b.substr(58 + size_t(y) * row, row);
    return s;
}

// The first frames of a camera as the recorder sends them, taken by a session
// of the test's own.
std::vector<e2e::SeenFrame> firstFrames(const SimulatorProcess& sim, int channel, size_t count) {
    // Declared before the session, and so destroyed after it: the session is built on this
    // listener.
    e2e::RecordingListener listener;
    ServerSession session(listener);
    ServerSession::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = sim.port();
    settings.userName = "Admin";
    settings.password = "00000000";
    session.connectServer(settings);
    EXPECT_TRUE(listener.waitForEvent("configuration"));
    EXPECT_TRUE(listener.waitFor([&] { return session.isLoggedIn(ServerSession::Link::Live); }));
    session.command()->sendLiveStart(uint8_t(channel));
    EXPECT_TRUE(listener.waitFor([&] { return listener.frames().size() >= count; }));
    session.disconnectAll();
    return listener.frames();
}

// The recorder's first picture of camera 2 is fetched twice, once raw by the test's own session
// and once by veyractl. This works because the simulator begins both sessions with the same
// picture.
TEST(SnapshotCommand, EqualsFfmpegsDecodeOfTheRecordersFirstPicture) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());  // every camera: coding 0, 704 x 480
    const auto frames = firstFrames(sim, 2, 1);
    ASSERT_FALSE(frames.empty());
    const e2e::SeenFrame& first = frames[0];
    // Cameras are counted from 1 on the command line and in the start request, but from 0 in the
    // frame header: camera 2 arrives as 1.
    ASSERT_EQ(first.header.ch(), 1);
    ASSERT_TRUE(first.header.isKeyFrame());
    // The first 8 bytes are cut off below, so there must be something after them.
    ASSERT_GT(first.payload.size(), 8u);

    // Coding 0: an 8-byte prefix, then the H.264 stream.
    veyra_test::TempDir dir;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("first.h264"),
                                      std::string(first.payload.begin() + 8, first.payload.end())));
    // Raw bgr24 output has its top row first and no padding, the same layout as Snapshot::topDown,
    // so the two can be compared byte by byte: 704 x 480 x 3 = 1013760.
    auto decoded = runCommand({"ffmpeg", "-v", "error", "-i", dir.file("first.h264"), "-frames:v",
                               "1", "-f", "rawvideo", "-pix_fmt", "bgr24", dir.file("first.bgr")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    const std::string expected = veyra_test::readFile(dir.file("first.bgr"));

    const std::string bmp = dir.file("camera2.bmp");
    auto r = runCtl(connectArgs(sim) +
                    std::vector<std::string>{"snapshot", "--channel", "2", "--output", bmp});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Captured '" + bmp + "'\n");
    const Snapshot s = readSnapshot(bmp);
    ASSERT_EQ(s.width, 704);
    ASSERT_EQ(s.height, 480);
    // Fatal on purpose: the loop below uses one index for both strings.
    ASSERT_EQ(s.topDown.size(), expected.size());
    // The same decoder library on both sides; the colour conversion may round
    // a level differently here and there.
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Without the step through uint8_t, the levels 250 and 5 could be read as -6 and 5 and
        // differ by 11 instead of 245.
        const int d = std::abs(int(uint8_t(s.topDown[i])) - int(uint8_t(expected[i])));
        worst = std::max(worst, d);
        total += d;
    }
    // Two limits work together: no single byte may be off by more than 3 levels, and the mean must
    // stay small. One level off in 40 of 100 bytes gives a mean of 0.4 and passes.
    EXPECT_LE(worst, 3);
    EXPECT_LT(total / double(expected.size()), 0.5);

    // A further opinion on the header when the tool is there; its absence does not skip the test.
    if (haveProgram("identify")) {
        auto id = runCommand({"identify", "-format", "%w %h", bmp});
        EXPECT_EQ(id.exitCode, 0) << id.err;
        EXPECT_EQ(id.out, "704 480");
    }
}

TEST(SnapshotCommand, EachCodingGivesThePictureOfItsOwnCamera) {
    SimulatorProcess sim;
    // Cameras 1 and 2 have the same settings, so only what they show can tell their pictures
    // apart. Cameras 3 and 4 bring in two other codings, and camera 4 another size.
    ASSERT_TRUE(sim.start({},
                          "[CHANNEL+1]\ncoding = 5\nresolution = 2\nframeRate = 1\n"
                          "[CHANNEL+2]\ncoding = 5\nresolution = 2\nframeRate = 1\n"
                          "[CHANNEL+3]\ncoding = 4\nresolution = 2\n"
                          "[CHANNEL+4]\ncoding = 2\nresolution = 10\n"));
    veyra_test::TempDir dir;
    std::vector<Snapshot> shots;
    for (int channel : {1, 2, 3, 4}) {
        const std::string bmp = dir.file("c" + std::to_string(channel) + ".bmp");
        auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"snapshot", "--channel",
                                                                    std::to_string(channel),
                                                                    "--output", bmp});
        ASSERT_EQ(r.exitCode, 0) << channel << ": " << r.err;
        shots.push_back(readSnapshot(bmp));
    }
    // The vector counts from 0, so shots[2] is camera 3 and shots[3] is camera 4.
    EXPECT_EQ(shots[0].width, 352);
    EXPECT_EQ(shots[0].height, 240);
    EXPECT_EQ(shots[2].width, 352);
    EXPECT_EQ(shots[2].height, 240);
    EXPECT_EQ(shots[3].width, 704);
    EXPECT_EQ(shots[3].height, 576);
    // Each camera shows its own picture, and a picture is not blank.
    EXPECT_NE(shots[0].topDown, shots[1].topDown);
    // Looks for a byte that differs from the first one. A picture of one repeated value ends in
    // npos and fails, and so does an empty one, whose index 0 reads as the null character.
    for (const Snapshot& s : shots)
        EXPECT_NE(s.topDown.find_first_not_of(s.topDown[0]), std::string::npos);
}

TEST(SnapshotCommand, CamerasThatCannotGiveAPictureFail) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "4"}, "[CHANNEL+3]\nenable = 0\n"));
    veyra_test::TempDir dir;
    struct Case {
        std::string channel;
        std::string output;
        std::string line;
    };
    // The first two cases name a path that could be written, so the missing file shows that the
    // command made none. In the third the camera is fine and the directory is absent; that message
    // names the path instead of the recorder.
    for (const Case& c : {Case{"3", dir.file("a.bmp"), "[DVR-SIM] Camera 3 is disabled"},
                          Case{"9", dir.file("a.bmp"), "[DVR-SIM] has no camera 9"},
                          Case{"1", dir.file("missing/a.bmp"),
                               "Failed to capture '" + dir.file("missing/a.bmp") +
                                   "': No such file or directory"}}) {
        auto r =
            runCtl(connectArgs(sim) + std::vector<std::string>{"snapshot", "--channel", c.channel,
                                                               "--output", c.output});
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_EQ(r.err, c.line + "\n");
        struct stat st {};
        EXPECT_NE(stat(c.output.c_str(), &st), 0) << "no file is left behind";
    }
}

// ffprobe's view of one stream: "key=value" pairs.
std::string probe(const std::string& path, const std::string& stream, const std::string& entries) {
    auto r = runCommand({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                         "stream=" + entries, "-of", "default=noprint_wrappers=1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The main frequency of 16-bit mono PCM, from its zero crossings.
double toneOf(const std::string& pcm, int rate) {
    int crossings = 0;
    int16_t previous = 0;
    const size_t samples = pcm.size() / 2;
    for (size_t i = 0; i < samples; ++i) {
        const int16_t v = int16_t(le16(pcm, 2 * i));
        // The first sample has no predecessor, so it is never counted. Zero counts as positive,
        // which keeps a sample of exactly 0 from adding a crossing of its own.
        if (i > 0 && ((previous < 0) != (v < 0))) ++crossings;
        previous = v;
    }
    return samples ? crossings / 2.0 / (double(samples) / rate) : 0;
}

// veyractl record of `seconds` of camera `channel` into `avi`.
veyra_test::CommandResult recordCamera(const SimulatorProcess& sim, int channel,
                                       const std::string& seconds, const std::string& avi) {
    return runCtl(connectArgs(sim) + std::vector<std::string>{"record", "--channel",
                                                              std::to_string(channel), "--seconds",
                                                              seconds, "--output", avi});
}

TEST(RecordCommand, SlicesWithSoundMakeAFileTheToolsAccept) {
    if (!haveProgram("ffprobe") || !haveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg tools";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "6"},
                          "[CHANNEL+2]\ncoding = 5\nresolution = 2\n"
                          "frameRate = 1\naudio = 1\ntone = 1000\n"));
    veyra_test::TempDir dir;
    const std::string avi = dir.file("gate.avi");
    auto r = recordCamera(sim, 2, "3", avi);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Recorded '" + avi + "'\n");
    EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";

    const veyra_test::AviFileInfo info = veyra_test::walkAvi(avi);
    ASSERT_TRUE(info.ok()) << info.errorText();
    ASSERT_EQ(info.streams.size(), 2u);
    EXPECT_EQ(info.width, 352u);
    EXPECT_EQ(info.height, 240u);
    // One second in microseconds divided by 15 is 66666.67, stored without its fraction.
    EXPECT_EQ(info.usPerFrame, 66666u);  // 15 frames per second
    ASSERT_FALSE(info.streams[0].entries.empty());
    EXPECT_TRUE(info.streams[0].entries[0].key) << "the file starts at a key frame";
    // About three seconds of pictures at 15 per second.
    EXPECT_GE(info.streams[0].entries.size(), 30u);
    // Three seconds give 45 pictures; the range leaves a second's worth of room on either side.
    EXPECT_LE(info.streams[0].entries.size(), 60u);

    EXPECT_EQ(probe(avi, "v:0", "codec_name,width,height,r_frame_rate"),
              "codec_name=h264\nwidth=352\nheight=240\nr_frame_rate=15/1\n");
    EXPECT_EQ(probe(avi, "a:0", "codec_name,sample_rate,channels"),
              "codec_name=pcm_s16le\nsample_rate=16000\nchannels=1\n");
    // The null output decodes every stream and throws the result away. At this log level ffmpeg
    // prints errors only, so empty standard error means that it met none.
    auto decode = runCommand({"ffmpeg", "-v", "error", "-i", avi, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.err, "") << "the file decodes without an error";

    // The camera's 1000 Hz test tone comes out of the file's sound.
    auto sound = runCommand(
        {"ffmpeg", "-v", "error", "-i", avi, "-map", "0:a", "-f", "s16le", dir.file("sound.raw")});
    ASSERT_EQ(sound.exitCode, 0) << sound.err;
    const std::string pcm = veyra_test::readFile(dir.file("sound.raw"));
    // Samples take two bytes, so 16000 bytes are 8000 samples, half a second at this rate.
    ASSERT_GT(pcm.size(), 16000u) << "at least half a second of sound";
    EXPECT_NEAR(toneOf(pcm, 16000), 1000.0, 100.0);
}

TEST(RecordCommand, CodingTwoKeepsItsAdpcmSoundAsReceived) {
    if (!haveProgram("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "2"},
                          "[CHANNEL+1]\ncoding = 2\nresolution = 2\n"
                          "frameRate = 0\naudio = 1\ntone = 500\n"));
    veyra_test::TempDir dir;
    const std::string avi = dir.file("dock.avi");
    auto r = recordCamera(sim, 1, "2", avi);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const veyra_test::AviFileInfo info = veyra_test::walkAvi(avi);
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_EQ(probe(avi, "a:0", "codec_name,sample_rate"),
              "codec_name=adpcm_ima_wav\nsample_rate=7907\n");
    // The wave format: IMA ADPCM (17), one channel, 7907 per second, blocks of 16.
    ASSERT_EQ(info.streams.size(), 2u);
    const std::vector<uint8_t>& format = info.streams[1].format;
    // The fields read below reach up to byte 13.
    ASSERT_GE(format.size(), 14u);
    EXPECT_EQ(format[0] | format[1] << 8, 17);
    EXPECT_EQ(format[2] | format[3] << 8, 1);
    // The rate is stored low byte first: E3 1E 00 is 7907.
    EXPECT_EQ(format[4] | format[5] << 8 | format[6] << 16, 7907);
    EXPECT_EQ(format[12] | format[13] << 8, 16);
    EXPECT_EQ(probe(avi, "v:0", "codec_name,width,height,r_frame_rate"),
              "codec_name=h264\nwidth=352\nheight=240\nr_frame_rate=30/1\n");
    auto decode = runCommand({"ffmpeg", "-v", "error", "-i", avi, "-f", "null", "-"});
    EXPECT_EQ(decode.err, "") << "pictures and sound decode without an error";

    // The camera's 500 Hz tone, recorded at 8000 samples per second and
    // labelled 7907 per second as the file format has it.
    auto sound = runCommand(
        {"ffmpeg", "-v", "error", "-i", avi, "-map", "0:a", "-f", "s16le", dir.file("sound.raw")});
    ASSERT_EQ(sound.exitCode, 0) << sound.err;
    const std::string pcm = veyra_test::readFile(dir.file("sound.raw"));
    ASSERT_GT(pcm.size(), 8000u) << "at least half a second of sound";
    // Read at the labelled rate the tone sounds a little low: 500 x 7907 / 8000 is about 494 Hz,
    // well inside the tolerance.
    EXPECT_NEAR(toneOf(pcm, 7907), 500.0, 25.0);
}

TEST(RecordCommand, CodingZeroRecordsAtTheCamerasRateWithoutSound) {
    if (!haveProgram("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
    SimulatorProcess sim;
    // The camera's rate comes from the recorder's configuration.
    ASSERT_TRUE(sim.start({}, "[CHANNEL+5]\ncoding = 0\nresolution = 0\nframeRate = 2\n"));
    veyra_test::TempDir dir;
    const std::string avi = dir.file("yard.avi");
    auto r = recordCamera(sim, 5, "2", avi);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const veyra_test::AviFileInfo info = veyra_test::walkAvi(avi);
    ASSERT_TRUE(info.ok()) << info.errorText();
    // One stream means pictures only; no sound track is written for this camera.
    EXPECT_EQ(info.streams.size(), 1u);
    // Setting 2 means 7.5 pictures per second, which ffprobe prints as the fraction 15/2. In the
    // tests above, settings 0 and 1 came out as 30 and 15.
    EXPECT_EQ(probe(avi, "v:0", "codec_name,width,height,r_frame_rate"),
              "codec_name=h264\nwidth=704\nheight=480\nr_frame_rate=15/2\n");
}

TEST(RecordCommand, JpegCamerasAreNotRecorded) {
    SimulatorProcess sim;
    // The same coding and resolution give a good snapshot in the test above; only recording
    // refuses them, and it leaves no file behind.
    ASSERT_TRUE(sim.start({}, "[CHANNEL+1]\ncoding = 4\nresolution = 2\n"));
    veyra_test::TempDir dir;
    const std::string avi = dir.file("j.avi");
    auto r = recordCamera(sim, 1, "1", avi);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed to save avi file\n");
    struct stat st {};
    EXPECT_NE(stat(avi.c_str(), &st), 0);
}

// A write that fails (here at the file-size limit, as on a full disk) ends
// the recording at once: the file keeps what reached the disk, and the run
// says why and fails.
TEST(RecordCommand, AFailedWriteEndsTheRecordingWithTheReason) {
    if (!haveProgram("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
    SimulatorProcess sim;
    // Large pictures at the highest rate used here, with sound, so that the file meets its limit
    // well before the 30 seconds are over.
    ASSERT_TRUE(sim.start({"--model", "6"},
                          "[CHANNEL+2]\ncoding = 5\nresolution = 0\n"
                          "frameRate = 0\naudio = 1\ntone = 1000\n"));
    veyra_test::TempDir dir;
    const std::string avi = dir.file("full.avi");
    auto r = runCommand(
        std::vector<std::string>{"prlimit", "--fsize=300000", "--", e2e::veyractlPath()} +
            connectArgs(sim) +
            std::vector<std::string>{"record", "--channel", "2", "--seconds", "30", "--output",
                                     avi},
        90);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Both messages are expected: the file was finished and can be used, while standard error and
    // the exit code tell that it was cut short.
    EXPECT_EQ(r.out, "Recorded '" + avi + "'\n");
    EXPECT_EQ(r.err, "Recording stopped: cannot write '" + avi + "' (File too large)\n");
    const veyra_test::AviFileInfo info = veyra_test::walkAvi(avi);
    // The cut file must still be well formed, with its closing parts inside the limit too, and
    // must hold at least one picture.
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_LE(info.fileSize, 300000u);
    EXPECT_GT(info.streams.at(0).entries.size(), 0u);
}

TEST(RecordCommand, CtrlCFinishesTheFile) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({}, "[CHANNEL+1]\ncoding = 5\nresolution = 2\nframeRate = 1\n"));
    veyra_test::TempDir dir;
    const std::string avi = dir.file("cut.avi");
    veyra_test::BackgroundProcess ctl;
    // 120 seconds is far longer than the test waits, so the recording can end in time only through
    // the signal.
    ASSERT_TRUE(ctl.start(
        std::vector<std::string>{e2e::veyractlPath()} + connectArgs(sim) +
        std::vector<std::string>{"record", "--channel", "1", "--seconds", "120", "--output", avi}));
    // Until some two seconds of pictures were sent.
    auto framesSent = [&] {
        size_t n = 0;
        for (const auto& e : sim.journal("live", "out"))
            n += e.type == 26;
        return n;
    };
    // The steady clock is not moved by changes to the system time. The loop ends on the deadline
    // or at 30 pictures, two seconds at 15 per second, and the assertion after it tells which.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && framesSent() < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(framesSent(), 30u) << "no pictures were sent";
    // SIGINT is what a terminal sends for Ctrl-C. It goes out only after pictures were sent, so
    // that there is a recording to finish.
    kill(ctl.pid(), SIGINT);
    std::string line;
    EXPECT_TRUE(ctl.readLine(&line, 10000));
    EXPECT_EQ(line, "Recorded '" + avi + "'");
    // Stopping by hand counts as success, unlike the failed write above, which exits with 1.
    EXPECT_EQ(ctl.terminate(10000), 0);
    const veyra_test::AviFileInfo info = veyra_test::walkAvi(avi);
    EXPECT_TRUE(info.ok()) << info.errorText();
    // Fewer than the 30 that were sent, since some may still be on their way when the signal
    // arrives.
    EXPECT_GE(info.streams.at(0).entries.size(), 20u);
}

}  // namespace
}  // namespace ctltest
