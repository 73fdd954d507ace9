// The MP4 recording files, checked by ffprobe and ffmpeg: the picture kept as
// received, the sound coded as AAC, gaps kept, and a fragmented file that a
// SIGKILL cuts off still playing up to its last fragment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "AviTestHelpers.h"
#include "media/CodeTables.h"
#include "media/Mp4File.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using avi_test::AccessUnit;

// Gives the container's duration in seconds, or -1 when ffprobe fails, which lies outside each
// range the tests accept.
double probeDuration(const std::string& path) {
    auto r = veyra_test::runCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                     "-of", "default=nw=1:nk=1", path});
    return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1;
}

// 16-bit little-endian PCM of a tone, `count` samples from sample `from`.
std::vector<uint8_t> tone(int rate, size_t from, size_t count) {
    std::vector<uint8_t> out(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The phase comes from the absolute sample number, so chunks join without a jump as long
        // as the caller passes its running total as `from`.
        const auto v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(from + i) / rate));
        // Going through uint16_t keeps the bit pattern of negative samples: -2 becomes 0xFFFE and
        // is stored as FE FF.
        out[2 * i] = uint8_t(uint16_t(v) & 0xFF);
        out[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    return out;
}

// The 45 pictures are encoded once and shared read-only by the tests, with key frames at 0, 15 and
// 30. Each test writes into its own tmp_.
class Mp4FileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The directory has to exist first, because the encoder is given its path.
        dir_ = new veyra_test::TempDir;
        units_ = new std::vector<AccessUnit>(avi_test::makeH264(dir_->path(), 45, 15, "704x480"));
    }
    static void TearDownTestSuite() {
        delete units_;
        delete dir_;
    }
    static const std::vector<AccessUnit>& units() { return *units_; }
    // Passes on the writer's verdict: false means that the picture was not taken. timeUs is the
    // capture time in microseconds.
    static bool write(media::Mp4File& file, const AccessUnit& u, int64_t timeUs) {
        return file.writeVideo(reinterpret_cast<const uint8_t*>(u.bytes.data()), u.bytes.size(),
                               u.key, timeUs);
    }

    veyra_test::TempDir tmp_;

  private:
    static veyra_test::TempDir* dir_;
    static std::vector<AccessUnit>* units_;
};

veyra_test::TempDir* Mp4FileTest::dir_ = nullptr;
std::vector<AccessUnit>* Mp4FileTest::units_ = nullptr;

// The cast comes before the multiplication because the product does not fit in 32 bits.
const int64_t kStartUs = int64_t(1741600800) * 1000000;

TEST_F(Mp4FileTest, KeepsThePictureAsReceivedAndCodesTheSoundAsAac) {
    ASSERT_EQ(units().size(), 45u);
    const std::string path = tmp_.file("clip.mp4");
    media::Mp4File file(false);
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, media::recordingAudio(media::kCodingH264Slice)}));
    EXPECT_TRUE(file.hasAudioStream());
    size_t samples = 0;
    for (size_t i = 0; i < units().size(); ++i) {
        // 66666 us is one picture at 15 a second, rounded down. The last picture starts at 44 x
        // 66666 us = 2.93 s and lasts one more step, hence the 3.0 s expected below.
        ASSERT_TRUE(write(file, units()[i], kStartUs + int64_t(i) * 66666));
        // Integer division gives 1066 samples a picture, so the sound lasts 45 x 1066 / 16000 =
        // 2.998 s, close enough to the video for the duration check.
        const size_t n = 16000 / 15;
        const auto pcm = tone(16000, samples, n);
        ASSERT_TRUE(file.writeAudio(pcm.data(), pcm.size()));
        samples += n;
    }
    ASSERT_TRUE(file.close());
    const auto streams = avi_test::probeStreams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[0].at("width"), "704");
    EXPECT_EQ(streams[0].at("nb_read_packets"), "45");
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(streams[1].at("sample_rate"), "16000");
    EXPECT_EQ(streams[1].at("channels"), "1");
    EXPECT_EQ(avi_test::decodeErrors(path), "");
    EXPECT_NEAR(probeDuration(path), 3.0, 0.15);
    // No re-encoding: the stream comes out byte for byte as it went in.
    EXPECT_EQ(avi_test::copyVideo(path, tmp_.path()), avi_test::joined(units()));
}

TEST_F(Mp4FileTest, StartsAtTheFirstKeyFrameAndDropsAFileWithoutOne) {
    const std::string path = tmp_.file("late.mp4");
    media::Mp4File file(false);
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, {}}));
    EXPECT_FALSE(file.hasAudioStream());
    EXPECT_FALSE(write(file, units()[1], kStartUs));  // a P frame first is refused
    ASSERT_TRUE(file.close());
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing to keep

    // The same object and path are used again, so a close that kept nothing must leave the writer
    // ready for another open.
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, {}}));
    // Pictures 10 to 14 come before a key frame and are refused, so the results are not asserted
    // here. Pictures 15 to 29 make the 15 packets counted below.
    for (size_t i = 10; i < 30; ++i)
        write(file, units()[i], kStartUs + int64_t(i) * 66666);
    ASSERT_TRUE(file.close());
    const auto streams = avi_test::probeStreams(path);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("nb_read_packets"), "15");  // from the key frame at 15
    EXPECT_EQ(avi_test::decodeErrors(path), "");
}

TEST_F(Mp4FileTest, AStreamWithoutSoundGetsNoSoundTrack) {
    const std::string path = tmp_.file("silent.mp4");
    media::Mp4File file(false);
    // Sound is announced here but writeAudio is never called. With the same settings the first
    // test sees an audio stream right after open, so the track has to be given up during writing.
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, media::recordingAudio(media::kCodingH264Slice)}));
    for (size_t i = 0; i < 30; ++i)
        ASSERT_TRUE(write(file, units()[i], kStartUs + int64_t(i) * 66666));
    EXPECT_FALSE(file.hasAudioStream());  // the second key frame came without sound
    ASSERT_TRUE(file.close());
    const auto streams = avi_test::probeStreams(path);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    // Times in the file count from the first picture; the large kStartUs must not show up as an
    // offset.
    EXPECT_EQ(streams[0].at("start_time"), "0.000000");
    EXPECT_NEAR(probeDuration(path), 2.0, 0.1);
}

TEST_F(Mp4FileTest, ImaAdpcmSoundIsDecodedAndCodedAtTheNextAacRate) {
    const std::string path = tmp_.file("ima.mp4");
    media::Mp4File file(false);
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, media::recordingAudio(media::kCodingH264Audio)}));
    // 21 blocks of 25 samples a frame: predictor, step index 10, then nibbles.
    std::vector<uint8_t> blocks(16 * 21, 0x37);
    // Each 16-byte block has a 4-byte header and 12 bytes of nibbles: 1 + 24 = 25 samples. 21
    // blocks give 525 samples a picture, or 7875 a second at 15 pictures, which is not an AAC
    // rate; 8000 is the next one up.
    for (size_t at = 0; at < blocks.size(); at += 16) {
        blocks[at + 2] = 10;
        blocks[at + 3] = 0;
    }
    for (size_t i = 0; i < 30; ++i) {
        ASSERT_TRUE(write(file, units()[i], kStartUs + int64_t(i) * 66666));
        ASSERT_TRUE(file.writeAudio(blocks.data(), blocks.size()));
    }
    ASSERT_TRUE(file.close());
    const auto streams = avi_test::probeStreams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(streams[1].at("sample_rate"), "8000");
    EXPECT_EQ(avi_test::decodeErrors(path), "");
}

TEST_F(Mp4FileTest, AGapInTheCaptureTimesStaysAGap) {
    const std::string path = tmp_.file("gap.mp4");
    media::Mp4File file(false);
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, {}}));
    // One second, then ten seconds of nothing, then two more seconds.
    for (size_t i = 0; i < 45; ++i) {
        // The shift starts at picture 15, a key frame. The last picture starts at 2.93 + 10 s, so
        // the file lasts about 13 s; closing the gap would give 3 s.
        const int64_t t = kStartUs + int64_t(i) * 66666 + (i >= 15 ? 10000000 : 0);
        ASSERT_TRUE(write(file, units()[i], t));
    }
    ASSERT_TRUE(file.close());
    EXPECT_NEAR(probeDuration(path), 13.0, 0.2);
    EXPECT_EQ(avi_test::decodeErrors(path), "");
}

TEST_F(Mp4FileTest, NeverWritesThroughASymbolicLink) {
    const std::string target = tmp_.file("precious");
    ASSERT_TRUE(veyra_test::writeFile(target, "keep"));
    const std::string link = tmp_.file("link.mp4");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    media::Mp4File file(true);
    // Open has to fail on the link itself; the check after it shows that the target was not
    // truncated either.
    EXPECT_FALSE(file.open(link, {0, 704, 480, 15, {}}));
    EXPECT_EQ(veyra_test::readFile(target), "keep");
}

TEST_F(Mp4FileTest, AFailedWriteEndsTheRecordingWithItsReason) {
    const std::string path = tmp_.file("full.mp4");
    media::Mp4File file(true);
    ASSERT_TRUE(file.open(path, {0, 704, 480, 15, {}}));
    bool failed = false;
    {
        avi_test::FileSizeLimit limit(60000);
        // The picture number runs on across rounds (round 1 starts at 45), so capture times keep
        // rising while the pictures repeat. The loop stops at the first refused write.
        for (int round = 0; round < 20 && !failed; ++round)
            for (size_t i = 0; i < units().size() && !failed; ++i)
                failed = !write(file, units()[i], kStartUs + int64_t(round * 45 + int(i)) * 66666);
    }
    EXPECT_TRUE(failed);
    // The writer has closed itself without a call to close(), and the error code must outlast
    // that.
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.lastError(), EFBIG);
}

// A fragmented recording whose process is killed plays up to its last whole
// fragment (one a key frame, here a second).
TEST_F(Mp4FileTest, AFragmentedRecordingKilledMidwayPlaysToItsLastFragment) {
    const std::string path = tmp_.file("killed.mp4");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit or the signal, so it never runs the fixture's teardown
    // or returns into the test runner. The exit codes 1 to 4 tell which step failed.
    if (child == 0) {
        media::Mp4File file(true);
        if (!file.open(path, {0, 704, 480, 15, media::recordingAudio(media::kCodingH264Slice)}))
            _exit(1);
        // Ten seconds: the 45 pictures over and over.
        size_t samples = 0;
        // 150 x 66666 us is 10 s. As 45 is a multiple of 15, the key frames stay 15 pictures apart
        // across the repeats.
        for (int i = 0; i < 150; ++i) {
            if (!write(file, units()[size_t(i) % 45], kStartUs + int64_t(i) * 66666)) _exit(2);
            const auto pcm = tone(16000, samples, 1066);
            samples += 1066;
            if (!file.writeAudio(pcm.data(), pcm.size())) _exit(3);
        }
        const char c = 'k';
        // The byte goes out after the last write has returned, so the kill cannot arrive while
        // pictures are still being written.
        if (::write(ready[1], &c, 1) != 1) _exit(4);
        // Keeps the process alive with the file still open, so that close() never completes the
        // recording.
        pause();
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    // If the child exits early, read returns 0 instead of blocking, because the parent has already
    // closed its own copy of the write end.
    const bool signalled = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    // Kill and wait come before the assertions, so a failed test leaves no child behind.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(signalled) << "the writer ended early: " << status;
    ASSERT_TRUE(WIFSIGNALED(status));
    const double played = probeDuration(path);
    // The last second may be missing, as no key frame follows to end its fragment; the bound
    // leaves one more second of room.
    EXPECT_GE(played, 10.0 - 2.0);
    EXPECT_LE(played, 10.1);
    EXPECT_EQ(avi_test::decodeErrors(path), "");
    const auto streams = avi_test::probeStreams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
}

}  // namespace
