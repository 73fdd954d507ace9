/*
 * Plays tones through SoundOutput into a PulseAudio server started for the test and measures what
 * comes out, then checks that open falls back to silence when a server is absent or mute. Sound
 * goes from tone() into the ring, through libpulse to a null sink, and returns from that sink's
 * monitor as raw samples, whose 50 ms windows are searched for the expected frequency.
 * PULSE_SERVER steers libpulse to the right socket, so it has to be set before the output is
 * opened.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "media/SoundOutput.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

// Points libpulse of this process at one server for the test's duration.
class PulseServerEnv {
  public:
    explicit PulseServerEnv(const std::string& server) {
        const char* old = std::getenv("PULSE_SERVER");
        had_ = old != nullptr;
        // Copied at once, because a later setenv may invalidate the pointer getenv returned.
        if (had_) old_ = old;
        setenv("PULSE_SERVER", server.c_str(), 1);
    }
    ~PulseServerEnv() {
        if (had_)
            setenv("PULSE_SERVER", old_.c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }

  private:
    // Keeps a variable that was unset apart from one that was set but empty, so the destructor
    // restores the right one.
    bool had_ = false;
    std::string old_;
};

std::vector<int16_t> tone(double hz, int rate, double seconds) {
    std::vector<int16_t> pcm(size_t(rate * seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(10000 * std::sin(2 * kPi * hz * double(i) / rate));
    return pcm;
}

// Share of a window's energy that lies at `hz` (Goertzel), 0..1.
double toneShare(const int16_t* s, size_t n, double hz, int rate) {
    double coeff = 2 * std::cos(2 * kPi * hz / rate);
    double q1 = 0, q2 = 0, energy = 0;
    for (size_t i = 0; i < n; ++i) {
        double q0 = coeff * q1 - q2 + s[i];
        q2 = q1;
        q1 = q0;
        energy += double(s[i]) * s[i];
    }
    // A mean square below 1000, a sine of amplitude about 45, counts as no tone. This also keeps a
    // silent window from dividing by zero below.
    if (energy < 1e3 * double(n)) return 0;  // too quiet to count
    double power = q1 * q1 + q2 * q2 - coeff * q1 * q2;
    // For a sine of amplitude A over whole cycles, power is (A n / 2)^2 and energy is A^2 n / 2,
    // so this scaling brings a pure tone to 1.
    return 2 * power / (double(n) * energy);
}

// 50 ms windows of the capture in which `hz` carries most of the energy.
int windowsWithTone(const std::string& raw, double hz, int rate) {
    const auto* s = reinterpret_cast<const int16_t*>(raw.data());
    size_t count = raw.size() / 2;
    // At 16000 samples per second this is 800 samples: 50 whole cycles of 1000 Hz or 22 of 440 Hz,
    // so neither tone is smeared by a cut cycle.
    size_t window = size_t(rate / 20);
    int found = 0;
    for (size_t at = 0; at + window <= count; at += window)
        if (toneShare(s + at, window, hz, rate) > 0.8) ++found;
    return found;
}

// A PulseAudio server of the test's own with one null sink, in a temporary
// folder, killed at the end.
class PulseSoundBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown is still called.
        if (!veyra_test::haveProgram("pulseaudio")) GTEST_SKIP() << "pulseaudio is not installed";
        socket_ = dir_.file("native");
        std::string run = dir_.file("run");
        mkdir(run.c_str(), 0700);
        // The -n and -F /dev/null options keep the machine's own start-up script out, so the
        // server has just the two modules named here. Anonymous access spares the clients an
        // authentication cookie.
        ASSERT_TRUE(
            server_.start({"env", "XDG_RUNTIME_DIR=" + dir_.path(), "PULSE_RUNTIME_PATH=" + run,
                           "HOME=" + dir_.path(), "pulseaudio", "--daemonize=no", "--system=no",
                           "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "-n",
                           "-F", "/dev/null", "--log-target=stderr", "--log-level=error",
                           "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_,
                           "--load=module-null-sink sink_name=veyra_test rate=16000 "
                           "channels=1"}));
        auto deadline = Clock::now() + std::chrono::seconds(15);
        struct stat st;
        // The socket file appearing is taken as the sign that the server is up.
        while (stat(socket_.c_str(), &st) != 0) {
            ASSERT_LT(Clock::now(), deadline) << "the test's sound server did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void TearDown() override { server_.terminate(); }

    // Records what the null sink plays, as 16-bit mono at `rate`.
    std::string capture(int seconds, int rate) {
        // parec records until it is stopped, so timeout interrupts it after the wanted seconds.
        // The server is named on the command line, which makes the capture independent of
        // PULSE_SERVER.
        auto r = veyra_test::runCommand(
            {"timeout", "-s", "INT", std::to_string(seconds), "parec", "--server=unix:" + socket_,
             "--device=veyra_test.monitor", "--format=s16le", "--channels=1",
             "--rate=" + std::to_string(rate), "--raw", "--latency-msec=50"},
            seconds + 20);
        return r.out;
    }

    // Declared before the server, so the folder is removed after the server object is gone.
    veyra_test::TempDir dir_;
    veyra_test::BackgroundProcess server_;
    std::string socket_;
};

TEST_F(PulseSoundBackendTest, AToneWrittenToTheRingReachesTheSink) {
    if (!veyra_test::haveProgram("parec")) GTEST_SKIP() << "parec (pulseaudio-utils) is missing";
    PulseServerEnv env("unix:" + socket_);
    SoundOutput out;
    ASSERT_TRUE(out.open(1, 16000));
    ASSERT_STREQ(out.backendName(), "pulse");

    // Two seconds of tone fill the ring, which loops while it plays.
    auto a = tone(1000, 16000, 2.0);
    // 32000 samples are 64000 bytes, the whole ring at this rate. They hold 2000 full cycles, so
    // the loop has no jump where its end meets its start.
    ASSERT_TRUE(out.write(a.data(), a.size() * 2));
    ASSERT_TRUE(out.start());
    std::string raw = capture(3, 16000);
    // Ten windows are half a second out of three, which leaves room for a slow start of the
    // capture.
    EXPECT_GE(windowsWithTone(raw, 1000, 16000), 10) << raw.size() << " bytes captured";

    // Switching to 8000 samples per second reopens the stream on the same server.
    ASSERT_TRUE(out.switchRate(8000));
    // The switch leaves the reopening to another thread, so the backend is looked at only after
    // that has finished.
    out.settle();
    ASSERT_STREQ(out.backendName(), "pulse");
    auto b = tone(440, 8000, 2.0);
    // 16000 samples are 32000 bytes, the whole ring at 8000, so the old contents are replaced
    // wherever the write position stands.
    ASSERT_TRUE(out.write(b.data(), b.size() * 2));
    raw = capture(3, 16000);
    EXPECT_GE(windowsWithTone(raw, 440, 16000), 10);
    EXPECT_LT(windowsWithTone(raw, 1000, 16000), 10) << "the old stream still plays";

    // Stopped, the sink hears nothing of the ring.
    ASSERT_TRUE(out.stop());
    raw = capture(2, 16000);
    EXPECT_EQ(windowsWithTone(raw, 440, 16000), 0);
    out.close();
}

TEST(PulseSoundFallbackTest, WithoutAServerTheSilentBackendIsChosen) {
    veyra_test::TempDir dir;
    PulseServerEnv env("unix:" + dir.file("no-such-server"));
    auto begin = Clock::now();
    SoundOutput out;
    ASSERT_TRUE(out.open(1, 8000));
    EXPECT_STREQ(out.backendName(), "silent");
    int16_t samples[160] = {};
    EXPECT_TRUE(out.start());
    EXPECT_TRUE(out.writeWithGain(samples, sizeof samples, true));
    EXPECT_TRUE(out.switchRate(16000));
    EXPECT_TRUE(out.stop());
    out.close();
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5)) << "waited for a missing server";
}

TEST(PulseSoundFallbackTest, AServerThatNeverAnswersIsGivenUpAfterTheTimeLimit) {
    // A socket that takes connections into its backlog and never speaks.
    veyra_test::TempDir dir;
    std::string path = dir.file("mute");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly shorter, so that a zero byte from addr{} remains behind the path as its terminator.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nothing calls accept. The kernel still completes a connect into the backlog, so the client
    // is connected and waits for a reply, and only a time limit can end the open.
    ASSERT_EQ(listen(fd, 8), 0);

    PulseServerEnv env("unix:" + path);
    auto begin = Clock::now();
    SoundOutput out;
    ASSERT_TRUE(out.open(1, 8000));
    EXPECT_STREQ(out.backendName(), "silent");
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(10));
    out.close();
    close(fd);
}

}  // namespace
