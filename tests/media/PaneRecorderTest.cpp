// The pane recorder without a network: what it writes for frames handed to
// it as the frame path hands them.
#include <gtest/gtest.h>

#include <cerrno>

#include "AviTestHelpers.h"
#include "media/CodeTables.h"
#include "media/PaneRecorder.h"
#include "support/RiffWalker.h"
#include "support/TempDir.h"

namespace {

constexpr int kPane = 3;
constexpr int kChannel = 6;

CDataHdr frameHeader(bool key, int ips = 1) {
    CDataHdr h;
    h.setCh(kChannel);
    h.setType(key ? media::kFrameKey : media::kFrameP);
    h.setIps(uint8_t(ips));
    h.setCodec(media::kCodingH264Slice);
    return h;
}

const std::vector<uint8_t> kVideo(1000, 0x42);

TEST(PaneRecorder, RateCodesAndSoundFollowTheCoding) {
    EXPECT_EQ(media::recordingRateCode(media::kCodingH264Audio, 22, 1), 22);
    EXPECT_EQ(media::recordingRateCode(media::kCodingH264, 3, 1), 3);
    EXPECT_EQ(media::recordingRateCode(media::kCodingH264Slice, 22, 1), 1);
    EXPECT_FALSE(media::recordingRateCode(media::kCodingJpeg, 22, 1));
    EXPECT_DOUBLE_EQ(media::recordingFramesPerSecond(22), 6.25);
    EXPECT_DOUBLE_EQ(media::recordingFramesPerSecond(7), 30.0);
    EXPECT_EQ(media::recordingAudio(media::kCodingH264Audio).samplesPerSecond, 7907);
    EXPECT_EQ(media::recordingAudio(media::kCodingH264Slice).formatTag, 1);
    EXPECT_EQ(media::recordingAudio(media::kCodingH264).formatTag, 0);
}

TEST(PaneRecorder, TakesOnlyItsPaneAndChannelFromTheFirstKeyFrame) {
    veyra_test::TempDir dir;
    media::PaneRecorder recorder;
    ASSERT_TRUE(
        recorder.start(dir.file("a.avi"), kPane, kChannel, media::kCodingH264Slice, 352, 240, 1));
    EXPECT_TRUE(recorder.isRecording(kPane, kChannel));
    EXPECT_FALSE(recorder.isRecording(kPane + 1, kChannel));
    EXPECT_FALSE(recorder.isRecording(kPane, kChannel + 1));
    const std::vector<uint8_t> sound(48 * 3, 0x11);
    // Before the first key frame neither picture nor sound goes in.
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(false), kVideo.data(),
                        kVideo.size(), false, sound.data(), sound.size());
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(true), kVideo.data(),
                        kVideo.size(), true, sound.data(), sound.size());
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(false), kVideo.data(),
                        kVideo.size(), false, sound.data(), sound.size() - 10);
    EXPECT_EQ(recorder.counts().videoFrames, 2u);
    // Three whole 48-byte pieces, then two (the rest of the second frame is cut).
    EXPECT_EQ(recorder.counts().audioChunks, 5u);
    ASSERT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.isRecording(kPane, kChannel));

    const auto info = veyra_test::walkAvi(dir.file("a.avi"));
    ASSERT_TRUE(info.ok()) << info.errorText();
    ASSERT_EQ(info.streams.size(), 2u);
    ASSERT_EQ(info.streams[1].entries.size(), 5u);
    EXPECT_EQ(info.streams[1].entries[0].size, 256u) << "128 samples of 16-bit PCM";
}

TEST(PaneRecorder, SoundOfAnotherCodingStaysOutOfTheFile) {
    // The sound stream's format is fixed when the recording starts: a frame
    // that arrives in the other coding must not put its sound into it.
    struct Case {
        const char* name;
        uint16_t recorded;   // the coding the recording starts with
        uint16_t other;      // the coding of a frame in between
        uint32_t chunkSize;  // of every sound chunk of the recording's format
        size_t chunks;       // made of one frame's sound
    };
    const Case cases[] = {
        {"IMA ADPCM recording, PCM frame", media::kCodingH264Audio, media::kCodingH264Slice, 16, 6},
        {"PCM recording, IMA ADPCM frame", media::kCodingH264Slice, media::kCodingH264Audio, 256,
         2},
    };
    const std::vector<uint8_t> sound(48 * 2, 0x11);  // two 48-byte pieces, six 16-byte ones
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veyra_test::TempDir dir;
        media::PaneRecorder recorder;
        ASSERT_TRUE(recorder.start(dir.file("mix.avi"), kPane, kChannel, c.recorded, 352, 240, 1));
        recorder.writeFrame(kPane, c.other, frameHeader(true), kVideo.data(), kVideo.size(), true,
                            sound.data(), sound.size());
        recorder.writeFrame(kPane, c.recorded, frameHeader(false), kVideo.data(), kVideo.size(),
                            false, sound.data(), sound.size());
        ASSERT_TRUE(recorder.stop());
        EXPECT_EQ(recorder.counts().videoFrames, 2u);

        const auto info = veyra_test::walkAvi(dir.file("mix.avi"));
        ASSERT_TRUE(info.ok()) << info.errorText();
        ASSERT_EQ(info.streams.size(), 2u);
        // Only the second frame's sound, in the recording's own format.
        EXPECT_EQ(info.streams[1].entries.size(), c.chunks);
        for (const auto& entry : info.streams[1].entries)
            EXPECT_EQ(entry.size, c.chunkSize) << "a sound chunk of the wrong format";
    }
}

TEST(PaneRecorder, ASizeOrRateChangeGoesOnInTheNextFile) {
    veyra_test::TempDir dir;
    media::PaneRecorder recorder;
    ASSERT_TRUE(recorder.start(dir.file("gate.avi"), kPane, kChannel, media::kCodingH264Slice, 352,
                               240, 1));
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(true), kVideo.data(),
                        kVideo.size(), true, nullptr, 0);
    // The same format again changes nothing.
    recorder.formatChanged(kPane, frameHeader(true, 1), 352, 240);
    EXPECT_EQ(recorder.files().size(), 1u);
    recorder.formatChanged(kPane, frameHeader(true, 2), 704, 480);
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(true, 2), kVideo.data(),
                        kVideo.size(), true, nullptr, 0);
    ASSERT_TRUE(recorder.stop());
    ASSERT_EQ(recorder.files(),
              (std::vector<std::string>{dir.file("gate.avi"), dir.file("gate-2.avi")}));
    const auto first = veyra_test::walkAvi(dir.file("gate.avi"));
    const auto second = veyra_test::walkAvi(dir.file("gate-2.avi"));
    ASSERT_TRUE(first.ok()) << first.errorText();
    ASSERT_TRUE(second.ok()) << second.errorText();
    EXPECT_EQ(first.width, 352u);
    EXPECT_EQ(second.width, 704u);
    EXPECT_EQ(second.usPerFrame, 133333u);  // 7.5 frames per second
}

// A write that fails (here at the file-size limit, as on a full disk) ends
// the recording, and the recorder says so once, with the file and the reason,
// so that the user learns of it; the file keeps what reached the disk. The
// same for the next file of a recording that cannot be made.
TEST(PaneRecorder, ARecordingEndedByAFailedWriteIsReported) {
    using Failure = media::PaneRecorder::Failure;
    veyra_test::TempDir dir;
    media::PaneRecorder recorder;
    std::vector<Failure> reported;
    recorder.setFailureHandler([&reported](const Failure& f) { reported.push_back(f); });
    const std::vector<uint8_t> big(50000, 0x42);
    const std::vector<uint8_t> sound(48 * 4, 0x11);
    auto frame = [&](int i) {
        const bool key = i % 10 == 0;
        recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(key), big.data(),
                            big.size(), key, sound.data(), sound.size());
    };

    const std::string full = dir.file("full.avi");
    ASSERT_TRUE(recorder.start(full, kPane, kChannel, media::kCodingH264Slice, 352, 240, 1));
    {
        avi_test::FileSizeLimit cap(300000);
        for (int i = 0; i < 100 && recorder.isRecording(); ++i)  // 5 MB of pictures
            frame(i);
    }
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (Failure{full, EFBIG}));
    EXPECT_EQ(recorder.failure(), reported[0]);
    EXPECT_EQ(media::PaneRecorder::failureText(reported[0]),
              "Recording stopped: cannot write '" + full + "' (File too large)");
    frame(10);
    EXPECT_EQ(reported.size(), 1u) << "reported once";
    recorder.stop();
    EXPECT_EQ(recorder.failure(), reported[0]) << "a stop afterwards keeps the reason";
    const auto info = veyra_test::walkAvi(full);
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_GT(info.streams.at(0).entries.size(), 0u);

    // A size change goes on in a next file, which cannot be made.
    const std::string gate = dir.file("gate.avi");
    ASSERT_TRUE(recorder.start(gate, kPane, kChannel, media::kCodingH264Slice, 352, 240, 1));
    EXPECT_FALSE(recorder.failure()) << "start clears it";
    frame(0);
    {
        avi_test::FileSizeLimit cap(100);
        recorder.formatChanged(kPane, frameHeader(true, 2), 704, 480);
    }
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], (Failure{dir.file("gate-2.avi"), EFBIG}));
}

}  // namespace
