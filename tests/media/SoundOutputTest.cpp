/*
 * Checks the ring buffer of SoundOutput, its play and write positions, and how it handles the
 * device behind it. Most tests use a fake device that takes sound only when the test calls play(),
 * so positions move by exact byte counts and no timing is involved. A second fake can block inside
 * open, which shows which calls wait for the device and on which thread it is reopened. After a
 * rate switch, settle() must come before the test looks at the device, because the reopening runs
 * on the output's own thread. The last tests send recorder frames through playFrameAudio into the
 * same ring.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/CG723Coder.h"
#include "media/SoundOutput.h"
#include "media/SoundOutputFrame.h"

namespace {

// A sound device that plays only when the test pulls, and records the calls
// it gets.
struct FakeDevice {
    // Successful opens only; an open refused through failOpen leaves no entry.
    std::vector<std::pair<int, int>> opens;  // (channels, rate)
    int plays = 0;
    int pauses = 0;
    bool failOpen = false;
    // Set by the backend's open and cleared by its close; not owned.
    SoundOutputSource* source = nullptr;

    std::vector<uint8_t> play(size_t bytes) {
        // Filled with 0xEE so that bytes the source leaves unwritten differ from silence, which is
        // 0.
        std::vector<uint8_t> out(bytes, 0xEE);
        if (source) source->pull(out.data(), bytes);
        return out;
    }
};

class FakeBackend : public SoundOutputBackend {
  public:
    explicit FakeBackend(FakeDevice& device) : d_(device) {}
    const char* name() const override { return "fake"; }
    bool open(int channels, int rate, SoundOutputSource* source) override {
        if (d_.failOpen) return false;
        d_.opens.emplace_back(channels, rate);
        d_.source = source;
        return true;
    }
    void play() override { ++d_.plays; }
    void pause() override { ++d_.pauses; }
    void close() override { d_.source = nullptr; }

  private:
    // The device belongs to the test and must outlive the backend, which the output creates and
    // drops as it likes.
    FakeDevice& d_;
};

class SoundOutputTest : public ::testing::Test {
  protected:
    SoundOutput::BackendFactory fake() {
        // Each call gives a new backend on the same device, so the counts add up over reopenings.
        return [this] { return std::make_unique<FakeBackend>(device); };
    }
    FakeDevice device;
};

// Bytes that depend on their position. Steps of 7 alone would repeat after 256 bytes; i / 251
// breaks that, so index 256 gives seed + 1 and not seed, and a copy shifted by 256 bytes is
// noticed.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + i / 251);
    return v;
}

// The range from, from + n must lie inside v; it is not checked.
std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t n) {
    return std::vector<uint8_t>(v.begin() + long(from), v.begin() + long(from + n));
}

TEST_F(SoundOutputTest, OpenSizesTheRingForTwoSecondsOfTheFormat) {
    // The size is 2 seconds x rate x channels x 2 bytes. Odd counts above one are rounded up, so 3
    // channels at 8000 open as 4 and need 2 x 8000 x 4 x 2 = 128000. The limit applies to the
    // count asked for: 9 is accepted and becomes 10, while 10 is refused. A refused open leaves
    // channels and size at 0.
    struct Case {
        int channels, rate;
        bool ok;
        int openedChannels;
        size_t size;
    } cases[] = {
        {1, 8000, true, 1, 32000},  {1, 16000, true, 1, 64000}, {2, 8000, true, 2, 64000},
        {3, 8000, true, 4, 128000}, {9, 1000, true, 10, 40000}, {10, 8000, false, 0, 0},
        {-1, 8000, false, 0, 0},    {0, 8000, false, 0, 0},     {1, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        SoundOutput out(fake());
        EXPECT_EQ(out.open(c.channels, c.rate), c.ok);
        EXPECT_EQ(out.channels(), c.openedChannels);
        EXPECT_EQ(out.bufferSize(), c.size);
        EXPECT_EQ(out.isOpen(), c.ok);
    }
}

TEST_F(SoundOutputTest, WritesWrapAtTheEndOfTheRing) {
    SoundOutput out(fake());
    ASSERT_TRUE(out.open(1, 8000));
    // In the 32000-byte ring the first write ends at 31000. The second puts 1000 bytes there and
    // its other 1000 at the front, over the oldest sound.
    auto a = pattern(31000, 1), b = pattern(2000, 99);
    ASSERT_TRUE(out.write(a.data(), a.size()));
    ASSERT_TRUE(out.write(b.data(), b.size()));
    auto ring = out.ringCopy();
    EXPECT_EQ(slice(ring, 0, 1000), slice(b, 1000, 1000));
    EXPECT_EQ(slice(ring, 31000, 1000), slice(b, 0, 1000));
    EXPECT_EQ(slice(ring, 1000, 30000), slice(a, 1000, 30000));
    EXPECT_EQ(out.writePosition(), 1000u);
}

TEST_F(SoundOutputTest, AWriteLongerThanTheRingKeepsItsLastRingSizeBytes) {
    SoundOutput out(fake());
    ASSERT_TRUE(out.open(1, 8000));
    const size_t size = out.bufferSize();
    auto lead = pattern(100, 5);
    ASSERT_TRUE(out.write(lead.data(), lead.size()));
    // 64050 bytes into a ring of 32000. Only the last 32000 are laid down, starting at position
    // 100 and going round once, so the position ends at 100 again. Advancing by the full length
    // would give 150.
    auto big = pattern(2 * size + 50, 11);
    ASSERT_TRUE(out.write(big.data(), big.size()));
    EXPECT_EQ(out.writePosition(), 100u);
    auto ring = out.ringCopy();
    ASSERT_EQ(ring.size(), size);
    // Read from the write position on, the ring holds the tail of the write.
    std::vector<uint8_t> unrolled(ring.begin() + 100, ring.end());
    unrolled.insert(unrolled.end(), ring.begin(), ring.begin() + 100);
    EXPECT_EQ(unrolled, slice(big, big.size() - size, size));

    // The same with gain, in samples.
    std::vector<int16_t> samples(size);  // twice the ring in bytes
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i % 1000);
    ASSERT_TRUE(out.writeWithGain(samples.data(), samples.size() * 2, true));
    ring = out.ringCopy();
    int16_t first;
    std::memcpy(&first, &ring[100], 2);
    // The ring holds 16000 samples, so of the 32000 given, sample 16000 is the first one kept and
    // lands at the unchanged write position.
    EXPECT_EQ(first, SoundOutput::gainSample(samples[samples.size() - size / 2]));
}

TEST_F(SoundOutputTest, GainMultipliesByTenAndClipsToHalfRange) {
    // The clipping starts between 1638 and 1639: 16380 still fits, 16390 becomes 16383. The
    // extremes reach 327670 and -327680 before clipping, so the product needs more than 16 bits.
    struct Case {
        int16_t in, out;
    } cases[] = {{2000, 16383}, {-2000, -16384}, {1000, 10000},  {-1000, -10000},  {0, 0},
                 {1638, 16380}, {1639, 16383},   {32767, 16383}, {-32768, -16384}, {-7, -70}};
    SoundOutput out(fake());
    ASSERT_TRUE(out.open(1, 8000));
    std::vector<int16_t> in;
    for (const auto& c : cases)
        in.push_back(c.in);
    ASSERT_TRUE(out.writeWithGain(in.data(), in.size() * 2, true));
    ASSERT_TRUE(out.writeWithGain(in.data(), in.size() * 2, false));
    auto ring = out.ringCopy();
    for (size_t i = 0; i < in.size(); ++i) {
        int16_t gained, plain;
        std::memcpy(&gained, &ring[2 * i], 2);
        // The plain copy follows the gained one in the ring. With ten cases, case i is at byte 2i
        // with gain and at byte 2i + 20 without.
        std::memcpy(&plain, &ring[2 * (i + in.size())], 2);
        EXPECT_EQ(gained, cases[i].out) << cases[i].in;
        EXPECT_EQ(plain, cases[i].in);
    }
}

TEST_F(SoundOutputTest, NothingIsWrittenWithoutARing) {
    SoundOutput out(fake());
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(out.write(bytes, 4));
    EXPECT_EQ(out.freeSpace(), 0u);
    ASSERT_TRUE(out.open(1, 8000));
    // An empty write succeeds on an open output and moves nothing.
    EXPECT_TRUE(out.write(bytes, 0));
    EXPECT_EQ(out.writePosition(), 0u);
    out.close();
    EXPECT_FALSE(out.write(bytes, 4));
    EXPECT_FALSE(out.start());
}

TEST_F(SoundOutputTest, PlayingLoopsTheRingAndStopRewinds) {
    SoundOutput out(fake());
    ASSERT_TRUE(out.open(1, 8000));
    const size_t size = out.bufferSize();
    auto sound = pattern(size, 3);
    // A write of exactly one ring brings the write position back to 0.
    ASSERT_TRUE(out.write(sound.data(), size));

    // Stopped: the device gets silence and the play position stays.
    EXPECT_EQ(device.play(64), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(out.playPosition(), 0u);

    ASSERT_TRUE(out.start());
    EXPECT_EQ(device.plays, 1);
    EXPECT_EQ(device.play(size - 10), slice(sound, 0, size - 10));
    // Past the end it wraps and replays the older sound.
    auto wrapped = device.play(30);
    auto expected = slice(sound, size - 10, 10);
    auto head = slice(sound, 0, 20);
    expected.insert(expected.end(), head.begin(), head.end());
    EXPECT_EQ(wrapped, expected);
    EXPECT_EQ(out.playPosition(), 20u);

    ASSERT_TRUE(out.stop());
    EXPECT_GE(device.pauses, 1);
    EXPECT_FALSE(out.isPlaying());
    // Both positions return to 0; the write position was there already, the play position goes
    // back from 20.
    EXPECT_EQ(out.playPosition(), 0u);
    EXPECT_EQ(out.writePosition(), 0u);
    EXPECT_EQ(device.play(16), std::vector<uint8_t>(16, 0));
}

TEST_F(SoundOutputTest, FreeSpaceRunsFromTheWritePositionToThePlayPosition) {
    SoundOutput out(fake());
    ASSERT_TRUE(out.open(1, 8000));
    EXPECT_EQ(out.freeSpace(), 32000u);  // both positions 0
    auto sound = pattern(1000, 1);
    out.write(sound.data(), sound.size());
    // The space is counted forward from write to play: 0 - 1000 + 32000 = 31000, and after 400
    // played bytes 400 - 1000 + 32000 = 31400.
    EXPECT_EQ(out.freeSpace(), 31000u);
    out.start();
    device.play(400);
    EXPECT_EQ(out.freeSpace(), 31400u);
    device.play(600);
    // Equal positions are ambiguous. At 0 the whole ring counts as free, as just after open;
    // anywhere else the answer is 0.
    EXPECT_EQ(out.freeSpace(), 0u);  // caught up: write == play, not both 0
}

TEST_F(SoundOutputTest, RestartPutsAQuarterOfTheFreeSpaceOfSilenceFirst) {
    struct Case {
        int channels, rate;
        size_t silence;
    } cases[] = {
        {1, 8000, 8000},    // 32000 / 4
        {1, 16000, 16000},  // 64000 / 4
        {2, 8001, 16000},   // 64008 / 4 = 16002, down to whole 4-byte frames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SoundOutput out(fake());
        ASSERT_TRUE(out.open(c.channels, c.rate));
        auto noise = pattern(out.bufferSize(), 9);
        // Fills the ring, so the bytes behind the silence can be told from cleared ones below.
        out.write(noise.data(), noise.size());
        out.start();
        // 4936 bytes, whole frames for one and for two channels. They move the play position off
        // 0, so the rewind in restart is visible.
        device.play(1234 * 4);
        int playsBefore = device.plays;
        ASSERT_TRUE(out.restart());
        EXPECT_TRUE(out.isPlaying()) << "restart keeps a playing output playing";
        EXPECT_EQ(device.plays, playsBefore + 1);
        EXPECT_EQ(out.playPosition(), 0u);
        // A quarter of the whole ring, not of the 4936 bytes free before the call, so the
        // positions are rewound before the free space is taken.
        EXPECT_EQ(out.writePosition(), c.silence);
        auto ring = out.ringCopy();
        EXPECT_EQ(slice(ring, 0, c.silence), std::vector<uint8_t>(c.silence, 0));
        // Only the head start is cleared; older sound stays behind it until it is overwritten.
        EXPECT_EQ(ring[c.silence], noise[c.silence]);
    }

    // A stopped output stays stopped.
    SoundOutput out(fake());
    ASSERT_TRUE(out.open(1, 8000));
    ASSERT_TRUE(out.restart());
    EXPECT_FALSE(out.isPlaying());
    EXPECT_EQ(out.writePosition(), 8000u);
}

TEST_F(SoundOutputTest, FallsBackToSilenceWhenNoDeviceAnswers) {
    // A factory that returns null and a device whose open fails both end in the silent backend,
    // and open reports success either way.
    SoundOutput none([] { return std::unique_ptr<SoundOutputBackend>(); });
    ASSERT_TRUE(none.open(1, 8000));
    EXPECT_STREQ(none.backendName(), "silent");
    uint8_t bytes[8] = {};
    EXPECT_TRUE(none.write(bytes, sizeof bytes));
    EXPECT_TRUE(none.start());

    device.failOpen = true;
    SoundOutput failing(fake());
    ASSERT_TRUE(failing.open(1, 16000));
    EXPECT_STREQ(failing.backendName(), "silent");

    // The next open looks for a device again.
    device.failOpen = false;
    ASSERT_TRUE(failing.open(1, 8000));
    EXPECT_STREQ(failing.backendName(), "fake");
}

// A device whose open at one rate does not return until the test lets it,
// as a sound server that is slow to answer; it notes the thread of each call.
struct SlowDevice {
    std::mutex lock;
    std::condition_variable changed;
    // The initial 0 matches none of the rates used here, so by default no open blocks.
    int stuckRate = 0;      // guarded by lock: open at this rate waits for release
    bool released = false;  // guarded by lock
    bool gone = false;      // guarded by lock: every open fails
    int made = 0;           // guarded by lock: backends the factory gave
    std::vector<std::pair<int, std::thread::id>> opens;  // guarded by lock: (rate, thread)

    void release() {
        std::lock_guard<std::mutex> guard(lock);
        // Stays true once set, so an open that reaches its wait after the release does not hang.
        released = true;
        changed.notify_all();
    }
};

class SlowBackend : public SoundOutputBackend {
  public:
    explicit SlowBackend(SlowDevice& device) : d_(device) {}
    const char* name() const override { return "slow"; }
    bool open(int, int rate, SoundOutputSource*) override {
        std::unique_lock<std::mutex> guard(d_.lock);
        if (d_.gone) return false;
        // Noted before the wait, so an entry means that an open began, not that it finished.
        d_.opens.emplace_back(rate, std::this_thread::get_id());
        // Waiting gives up the lock, so the test can read the device's state while the open is
        // stuck.
        if (rate == d_.stuckRate) d_.changed.wait(guard, [this] { return d_.released; });
        return true;
    }
    void play() override {}
    void pause() override {}
    void close() override {}

  private:
    SlowDevice& d_;
};

// A rate switch comes from a decoding thread that holds a pane's lock: it
// changes the ring and hands the device's reopen to the output's own thread,
// never waiting for the device.
TEST(SoundOutputDevice, ARateSwitchNeverWaitsForTheDevice) {
    // Declared before the output, so it still exists when the output and its thread are torn down.
    SlowDevice device;
    device.stuckRate = 16000;
    SoundOutput out([&device] { return std::make_unique<SlowBackend>(device); });
    ASSERT_TRUE(out.open(1, 8000));
    ASSERT_TRUE(out.start());
    // Lets the device go after a while, should the switch wait for it.
    std::thread watchdog([&device] {
        {
            std::unique_lock<std::mutex> guard(device.lock);
            device.changed.wait_for(guard, std::chrono::seconds(5),
                                    [&device] { return device.released; });
        }
        // Called after the inner block has let go of the lock, because release() takes the same
        // non-recursive mutex.
        device.release();
    });
    const bool switched = out.switchRate(16000);
    bool waited;
    {
        std::lock_guard<std::mutex> guard(device.lock);
        // If the switch had waited, it could have returned only after the watchdog's release, and
        // this would be true. The watchdog turns a hang into a failed check.
        waited = device.released;
    }
    EXPECT_FALSE(waited) << "the rate switch waited for the device";
    // EXPECT and not ASSERT until the join: an early return would destroy a joinable thread, which
    // ends the whole process.
    EXPECT_TRUE(switched);
    EXPECT_EQ(out.rate(), 16000);
    // Sound goes on into the ring while the device is busy.
    const uint8_t samples[256] = {};
    const size_t before = out.writePosition();
    EXPECT_TRUE(out.write(samples, sizeof samples));
    EXPECT_EQ(out.writePosition(), before + sizeof samples);

    device.release();
    watchdog.join();
    // The release only lets the device's open go on; settle waits until the output's thread is
    // done with it.
    out.settle();
    std::lock_guard<std::mutex> guard(device.lock);
    ASSERT_EQ(device.opens.size(), 2u);
    // Entry 0 is the open at 8000, entry 1 the reopening caused by the switch.
    EXPECT_EQ(device.opens[1].first, 16000);
    EXPECT_NE(device.opens[1].second, std::this_thread::get_id())
        << "the device was reopened on the switching thread";
}

// A rate switch on an output nothing opened yet looks for a device on the
// device thread; after a fall-back to silence no rate switch asks again, the
// next open does.
TEST(SoundOutputDevice, OnlyAnOpenLooksForTheDeviceAgainAfterSilence) {
    SlowDevice device;
    SoundOutput out([&device] {
        std::lock_guard<std::mutex> guard(device.lock);
        ++device.made;
        return std::make_unique<SlowBackend>(device);
    });
    // Reads under the lock, because the factory may run on the output's own thread.
    auto made = [&device] {
        std::lock_guard<std::mutex> guard(device.lock);
        return device.made;
    };
    auto serverGone = [&device](bool gone) {
        std::lock_guard<std::mutex> guard(device.lock);
        device.gone = gone;
    };
    // First look for a device, so made becomes 1.
    ASSERT_TRUE(out.switchRate(16000));
    out.settle();
    EXPECT_STREQ(out.backendName(), "slow");
    {
        std::lock_guard<std::mutex> guard(device.lock);
        ASSERT_EQ(device.opens.size(), 1u);
        EXPECT_NE(device.opens[0].second, std::this_thread::get_id());
    }

    serverGone(true);
    // Second look: the factory does give a backend, but its open fails, so made is 2 and the
    // output is silent.
    ASSERT_TRUE(out.open(1, 8000));
    EXPECT_STREQ(out.backendName(), "silent");
    EXPECT_EQ(made(), 2);
    // The rate changes each time from the 8000 just opened, so no pass is skipped as being at that
    // rate already.
    for (int rate : {16000, 8000, 16000, 8000}) {
        ASSERT_TRUE(out.switchRate(rate));
        out.settle();
    }
    EXPECT_STREQ(out.backendName(), "silent");
    EXPECT_EQ(made(), 2) << "a rate switch looked for a sound server";

    serverGone(false);
    ASSERT_TRUE(out.open(1, 8000));
    EXPECT_STREQ(out.backendName(), "slow");
    EXPECT_EQ(made(), 3);
}

// The audio of frames from recorders of different models.
class FrameAudioTest : public SoundOutputTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(out.open(1, 8000));
        ASSERT_TRUE(out.start());
        // Forgets the open above, so the tests count reopenings alone.
        device.opens.clear();
        for (size_t i = 0; i < g723.size(); ++i)
            g723[i] = uint8_t(i * 37 + 11);
    }
    size_t play(int model, const uint8_t* audio, size_t length) {
        // Returns the bytes of sound written to the ring, 0 when there was nothing to play.
        return playFrameAudio(out, model, audio, length, coder, decoder, pcm.data(), pcm.size());
    }
    // Stands in for the decoder library: three known samples per frame.
    FrameAudioDecoder decoder = [](const uint8_t*, size_t, uint8_t* out, size_t capacity) {
        const int16_t samples[3] = {2000, -2000, 1000};
        // Returning 0 means nothing was decoded, the same answer the last test uses on purpose.
        if (capacity < sizeof samples) return 0;
        std::memcpy(out, samples, sizeof samples);
        return int(sizeof samples);
    };
    // The fake device is a member of the base class, so it is built before this output and
    // destroyed after it.
    SoundOutput out{fake()};
    CG723Coder coder;
    std::vector<uint8_t> pcm = std::vector<uint8_t>(512000);
    std::vector<uint8_t> g723 = std::vector<uint8_t>(100);  // two whole pieces and 4 bytes
};

TEST_F(FrameAudioTest, ModelFiveReopensAtSixteenKilohertzBeforeWriting) {
    // Two pieces of 48 bytes give 128 samples each, 256 samples or 512 bytes; the 4 bytes left
    // over are ignored.
    ASSERT_EQ(play(5, g723.data(), g723.size()), 512u);
    out.settle();
    ASSERT_EQ(device.opens.size(), 1u);
    EXPECT_EQ(device.opens[0], std::make_pair(1, 16000));
    EXPECT_EQ(out.rate(), 16000);
    EXPECT_TRUE(out.isPlaying());

    // The ring (fresh at 16000) holds the decoded pieces right after the
    // restart's head start.
    CG723Coder reference;
    int16_t expected[256];
    reference.decode(g723.data(), 96, expected, 256);
    auto ring = out.ringCopy();
    const size_t headStart = 8000;  // a quarter of the 8000-rate ring
    // The new ring has 64000 bytes, but the silence in front is a quarter of the old one: 32000 /
    // 4 = 8000.
    EXPECT_EQ(out.writePosition(), headStart + 512);
    EXPECT_EQ(std::memcmp(&ring[headStart], expected, 512), 0);
    EXPECT_EQ(slice(ring, 0, headStart), std::vector<uint8_t>(headStart, 0));

    // More model-5 frames do not reopen.
    play(5, g723.data(), 48);
    out.settle();
    EXPECT_EQ(device.opens.size(), 1u);
}

TEST_F(FrameAudioTest, ModelsOneToThreeSwitchBackToEightKilohertzWithGain) {
    play(5, g723.data(), 48);
    ASSERT_EQ(out.rate(), 16000);
    out.settle();
    // Models 1 to 3 go through the decoder callback, whose three samples make 6 bytes whatever the
    // input is.
    ASSERT_EQ(play(2, g723.data(), 16), 6u);
    out.settle();
    ASSERT_EQ(device.opens.size(), 2u);
    EXPECT_EQ(device.opens[1], std::make_pair(1, 8000));
    auto ring = out.ringCopy();
    // The switch left the write position just behind its head start, so the last 6 bytes lie in
    // one piece and do not wrap.
    size_t at = out.writePosition() - 6;
    int16_t got[3];
    std::memcpy(got, &ring[at], 6);
    // The gain has been applied: 2000 and -2000 are clipped at half range, while 1000 becomes
    // 10000.
    EXPECT_EQ(got[0], 16383);
    EXPECT_EQ(got[1], -16384);
    EXPECT_EQ(got[2], 10000);
}

TEST_F(FrameAudioTest, NothingForOtherModelsShortPiecesOrNothingDecoded) {
    EXPECT_EQ(play(0, g723.data(), g723.size()), 0u);
    EXPECT_EQ(play(10, g723.data(), g723.size()), 0u);
    // One byte short of a 48-byte piece, so there is nothing whole to decode.
    EXPECT_EQ(play(5, g723.data(), 47), 0u);
    decoder = [](const uint8_t*, size_t, uint8_t*, size_t) { return 0; };
    EXPECT_EQ(play(1, g723.data(), 16), 0u);
    // The rate is changed only once there is sound to write, so models 5 and 1 above leave the
    // device and the rate alone.
    EXPECT_TRUE(device.opens.empty()) << "no reopen without sound to play";
    EXPECT_EQ(out.rate(), 8000);
}

}  // namespace
