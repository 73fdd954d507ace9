#include <gtest/gtest.h>

#include <random>
#include <string>

#include "RecordingSinks.h"
#include "VideoTestHelpers.h"
#include "foundation/ScopedLock.h"
#include "media/CH264StreamHeaderManager.h"
#include "media/PaneFramePath.h"
#include "support/TempDir.h"

namespace {

using media::FrameOutcome;
using video_test::Bytes;
using video_test::frameHeader;

class PaneFramePathTest : public ::testing::Test {
  protected:
    // A 704 x 480 stream of 12 pictures, a key frame every 6.
    void makeStream(int width = 704, int height = 480, int frames = 12, int gop = 6) {
        streamPath_ = dir_.file("s.h264");
        stream_ = video_test::makeH264Stream(streamPath_, width, height, frames, gop);
        units_ = video_test::splitAccessUnits(stream_);
        ASSERT_EQ(units_.size(), size_t(frames));
    }
    FrameOutcome put(media::PaneFramePath& path, const Bytes& au, uint8_t res, int audioBlocks = 0,
                     uint16_t coding = 2, uint8_t ch = 4) {
        Bytes payload = video_test::recorderPayload(au, audioBlocks);
        uint8_t type =
            uint8_t((au.size() > 4 && isKey(au) ? 0x01 : 0x02) | (audioBlocks ? 0x10 : 0));
        CDataHdr h = frameHeader(ch, type, res, uint32_t(payload.size()), coding);
        return path.putFrame(coding, h, payload.data(), payload.size());
    }
    static bool isKey(const Bytes& au) {
        for (size_t i = 0; i + 4 < au.size(); ++i)
            if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1 && (au[i + 3] & 0x1F) == 5)
                return true;
        return false;
    }

    veyra_test::TempDir dir_;
    std::string streamPath_;
    Bytes stream_;
    std::vector<Bytes> units_;
};

TEST_F(PaneFramePathTest, RecorderStreamPicturesMatchFfmpegWithAudioHandedOver) {
    makeStream();
    struct {
        int bpp;
        const char* pixFmt;
    } formats[] = {{24, "bgr24"}, {32, "bgra"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.pixFmt);
        Bytes reference = video_test::ffmpegDecode(streamPath_, dir_.file("ref.raw"), f.pixFmt);
        const size_t frameBytes = size_t(704 * 480 * f.bpp / 8);
        ASSERT_EQ(reference.size(), frameBytes * units_.size());

        media::PaneFramePath path(7, f.bpp);
        video_test::RecordingPictureSink pictures;
        video_test::RecordingAudioSink audio;
        path.setSinks(&pictures, &audio, nullptr);
        for (size_t i = 0; i < units_.size(); ++i) {
            const int blocks = int(i % 3);
            ASSERT_EQ(put(path, units_[i], 0, blocks), FrameOutcome::kPresented) << i;
            Zu::ScopedLock<std::mutex> l(path.lock());
            ASSERT_EQ(path.picture().pitch(), 704 * f.bpp / 8);
            EXPECT_GE(video_test::psnr(path.picture().data(), reference.data() + i * frameBytes,
                                       frameBytes),
                      40.0)
                << "picture " << i;
        }
        ASSERT_EQ(pictures.count(), units_.size());
        const media::FrameInfo& info = pictures.infos.back();
        EXPECT_EQ(pictures.panes.back(), 7);
        EXPECT_EQ(info.channel, 4);
        EXPECT_EQ(info.width, 704);
        EXPECT_EQ(info.height, 480);
        EXPECT_EQ(info.seconds, 1241199587u);
        EXPECT_EQ(info.microseconds, 250000u);
        EXPECT_EQ(info.time, Zu::DateTime(1241199587, 250000));
        // Each frame with audio handed its n x 1024 tail to the audio sink.
        ASSERT_EQ(audio.parts.size(), 8u);
        for (const auto& part : audio.parts) {
            EXPECT_EQ(part.pane, 7);
            EXPECT_EQ(part.coding, 2);
            EXPECT_TRUE(part.bytes.size() == 1024 || part.bytes.size() == 2048);
            EXPECT_EQ(part.bytes, Bytes(part.bytes.size(), 0xA5));
        }
        Zu::ScopedLock<std::mutex> l(path.lock());
        EXPECT_TRUE(path.hasPicture());
        EXPECT_EQ(path.coding(), 2);
    }
}

TEST_F(PaneFramePathTest, SliceStreamWithParameterSetsMatchesFfmpeg) {
    // Coding 5: an IDR picture and P pictures that each change one
    // macroblock, with a G.723 tail behind the padded area.
    const int w = 704, h = 480;
    std::vector<video_test::YuvPicture> pics;
    std::vector<Bytes> slices;
    for (int i = 0; i < 4; ++i)
        pics.push_back(video_test::patternPicture(w, h, i));
    slices.push_back(video_test::pcmIdrSlice(pics[0]));
    for (int i = 1; i < 4; ++i)
        slices.push_back(video_test::pcmPSlice(pics[size_t(i)], i, 100 * i));

    // The oracle: the parameter sets and the slices in one Annex B file.
    CH264StreamHeaderManager m;
    uint8_t sets[64];
    int n = m.build(w, h, sets, sizeof sets);
    ASSERT_EQ(n, 22);
    Bytes file(sets, sets + n);
    for (const auto& s : slices)
        file.insert(file.end(), s.begin(), s.end());
    ASSERT_TRUE(veyra_test::writeFile(dir_.file("c5.h264"), std::string(file.begin(), file.end())));
    Bytes reference = video_test::ffmpegDecode(dir_.file("c5.h264"), dir_.file("c5.raw"), "bgr24");
    const size_t frameBytes = size_t(w * h * 3);
    ASSERT_EQ(reference.size(), 4 * frameBytes);

    media::PaneFramePath path(0, 24);
    video_test::RecordingPictureSink pictures;
    video_test::RecordingAudioSink audio;
    video_test::RecordingRecorderSink recorder;
    recorder.recording = true;
    recorder.channel = 4;
    path.setSinks(&pictures, &audio, &recorder);
    for (size_t i = 0; i < slices.size(); ++i) {
        Bytes payload = video_test::slicePayload(slices[i], 96 * i);
        CDataHdr hdr =
            frameHeader(4, uint8_t((i == 0 ? 0x01 : 0x02) | 0x10), 0, uint32_t(payload.size()), 5);
        ASSERT_EQ(path.putFrame(5, hdr, payload.data(), payload.size()), FrameOutcome::kPresented)
            << i;
        Zu::ScopedLock<std::mutex> l(path.lock());
        EXPECT_GE(
            video_test::psnr(path.picture().data(), reference.data() + i * frameBytes, frameBytes),
            40.0)
            << "picture " << i;
    }
    // Audio: size - 64 - P bytes, none for the first frame.
    ASSERT_EQ(audio.parts.size(), 3u);
    EXPECT_EQ(audio.parts[0].bytes, Bytes(96, 0x5A));
    EXPECT_EQ(audio.parts[2].bytes.size(), 288u);
    // The file gets the slice data as decoded: sets in front of the key frame.
    ASSERT_EQ(recorder.frames.size(), 4u);
    EXPECT_TRUE(recorder.frames[0].key);
    EXPECT_EQ(Bytes(recorder.frames[0].video.begin(), recorder.frames[0].video.begin() + 22),
              Bytes(sets, sets + 22));
    EXPECT_EQ(recorder.frames[1].video, slices[1]);
    EXPECT_FALSE(recorder.frames[1].key);
    EXPECT_EQ(recorder.frames[3].audioLength, 288u);
    // The first frame brought the format; the same size and rate bring no more.
    ASSERT_EQ(recorder.formats.size(), 1u);
    EXPECT_EQ(recorder.formats[0].width, 704);
    EXPECT_EQ(recorder.formats[0].ips, 0);
}

TEST_F(PaneFramePathTest, ResolutionChangeReinitialisesOnce) {
    makeStream(352, 240, 6, 3);
    media::PaneFramePath path(0, 24);
    // res 0 first: 704 x 480 (the stream is scaled up), then res 2.
    ASSERT_EQ(put(path, units_[0], 0), FrameOutcome::kPresented);
    int starts;
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        starts = path.codec().initializeCount();
        EXPECT_EQ(path.frameInfo().width, 704);
    }
    ASSERT_EQ(put(path, units_[1], 0), FrameOutcome::kPresented);
    ASSERT_EQ(put(path, units_[2], 0), FrameOutcome::kPresented);
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        EXPECT_EQ(path.codec().initializeCount(), starts);
    }
    ASSERT_EQ(put(path, units_[3], 2), FrameOutcome::kPresented);  // key frame at res 2
    Zu::ScopedLock<std::mutex> l(path.lock());
    EXPECT_EQ(path.codec().initializeCount(), starts + 1);
    EXPECT_EQ(path.picture().width(), 352);
    EXPECT_EQ(path.picture().height(), 240);
    EXPECT_EQ(path.frameInfo().width, 352);
    EXPECT_EQ(path.frameInfo().height, 240);
}

TEST_F(PaneFramePathTest, NoPictureForTheFirstFramesDoesNotRestartTheDecoder) {
    // The stream is joined in the middle: P frames without parameter sets
    // give no picture. The decoder must keep going until the next key frame
    // instead of starting afresh with every frame.
    makeStream(704, 480, 12, 6);
    media::PaneFramePath path(0, 24);
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(put(path, units_[i], 0), FrameOutcome::kNoPicture) << i;
    int starts;
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        starts = path.codec().initializeCount();
        EXPECT_FALSE(path.hasPicture());
    }
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ(put(path, units_[i], 0), FrameOutcome::kPresented) << i;
    Zu::ScopedLock<std::mutex> l(path.lock());
    EXPECT_EQ(path.codec().initializeCount(), starts);
}

TEST_F(PaneFramePathTest, CodingSwitchAndFramesNotShown) {
    makeStream(352, 240, 3, 3);
    media::PaneFramePath path(0, 24);
    video_test::RecordingPictureSink pictures;
    path.setSinks(&pictures, nullptr, nullptr);
    ASSERT_EQ(put(path, units_[0], 2, 0, 0), FrameOutcome::kPresented);
    int starts;
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        starts = path.codec().initializeCount();
    }
    // Coding 1 is taken (the decoder restarts) but not shown; unknown codings
    // likewise. The picture stays.
    EXPECT_EQ(put(path, units_[1], 2, 0, 1), FrameOutcome::kNotShown);
    EXPECT_EQ(put(path, units_[1], 2, 0, 9), FrameOutcome::kNotShown);
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        EXPECT_EQ(path.codec().initializeCount(), starts + 2);
        EXPECT_EQ(path.coding(), 9);
        EXPECT_TRUE(path.hasPicture());
    }
    ASSERT_EQ(put(path, units_[0], 2, 0, 2), FrameOutcome::kPresented);

    struct {
        const char* what;
        void (*apply)(media::PaneFramePath&);
    } states[] = {
        {"hidden", [](media::PaneFramePath& p) { p.setHidden(true); }},
        {"disabled", [](media::PaneFramePath& p) { p.setDisabled(true); }},
        {"closed", [](media::PaneFramePath& p) { p.close(); }},
    };
    for (const auto& s : states) {
        const size_t before = pictures.count();
        s.apply(path);
        EXPECT_EQ(put(path, units_[1], 2), FrameOutcome::kNotShown) << s.what;
        EXPECT_EQ(pictures.count(), before) << s.what;
        path.setHidden(false);
        path.setDisabled(false);
    }
    // reset clears the picture and the coding; a closed pane stays closed.
    path.reset();
    Zu::ScopedLock<std::mutex> l(path.lock());
    EXPECT_FALSE(path.hasPicture());
    EXPECT_EQ(path.coding(), 0);
    EXPECT_EQ(path.frameInfo().channel, -1);
}

TEST_F(PaneFramePathTest, BadRecorderFramesAreDropped) {
    makeStream(352, 240, 2, 2);
    media::PaneFramePath path(0, 24);
    video_test::RecordingAudioSink audio;
    path.setSinks(nullptr, &audio, nullptr);
    ASSERT_EQ(put(path, units_[0], 2), FrameOutcome::kPresented);

    // Audio count larger than the frame: dropped whole, no sound handed on.
    Bytes payload = video_test::recorderPayload(units_[1], 0);
    payload[0] = 0x0F;  // 15 x 1024 bytes of audio claimed
    CDataHdr h = frameHeader(0, 0x12, 2, uint32_t(payload.size()), 2);
    EXPECT_EQ(path.putFrame(2, h, payload.data(), payload.size()), FrameOutcome::kRefused);
    EXPECT_TRUE(audio.parts.empty());
    // A header claiming more bytes than the payload holds.
    h = frameHeader(0, 0x02, 2, uint32_t(payload.size() + 1), 2);
    EXPECT_EQ(path.putFrame(2, h, payload.data(), payload.size()), FrameOutcome::kRefused);
    // An unknown resolution code has no picture size.
    h = frameHeader(0, 0x02, 7, uint32_t(payload.size()), 2);
    EXPECT_EQ(path.putFrame(2, h, payload.data(), payload.size()), FrameOutcome::kRefused);
    // Coding 5 whose slice length passes the payload, and one too short for
    // its picture header.
    Bytes c5(200, 0);
    c5[0] = 0xFF;
    c5[1] = 0x01;
    h = frameHeader(0, 0x01, 2, 200, 5);
    EXPECT_EQ(path.putFrame(5, h, c5.data(), c5.size()), FrameOutcome::kRefused);
    h = frameHeader(0, 0x01, 2, 63, 5);
    EXPECT_EQ(path.putFrame(5, h, c5.data(), c5.size()), FrameOutcome::kRefused);
}

// A frame that is refused changes nothing: not the picture's size or bytes,
// not the decoder or the pane's coding (a restart would lose the stream's
// reference pictures), not the format of a recording (which would start a new
// file). Each bad frame comes with another resolution code than the pane's,
// some with another coding too.
TEST_F(PaneFramePathTest, RefusedFramesOfAnotherSizeLeaveThePaneAsItWas) {
    makeStream(352, 240, 3, 3);
    media::PaneFramePath path(0, 24);
    video_test::RecordingRecorderSink recorder;
    recorder.recording = true;
    recorder.channel = 0;
    path.setSinks(nullptr, nullptr, &recorder);
    ASSERT_EQ(put(path, units_[0], 2, 0, 2, 0), FrameOutcome::kPresented);
    int firstStarts;
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        firstStarts = path.codec().initializeCount();
    }

    Bytes tooMuchAudio = video_test::recorderPayload(units_[1], 0);
    tooMuchAudio[0] = 0x0F;  // 15 x 1024 bytes of audio claimed
    Bytes longSlice(200, 0);
    longSlice[0] = 0xFF;  // slice length past the payload
    longSlice[1] = 0x01;
    Bytes wrongJpeg(200, 0);  // its picture header announces 16 x 16
    wrongJpeg[4] = wrongJpeg[5] = 1;
    struct {
        const char* what;
        uint16_t coding;
        uint8_t type;
        const Bytes* payload;
    } cases[] = {
        {"coding 2, audio count past the frame", 2, 0x11, &tooMuchAudio},
        {"coding 5, slice length past the payload", 5, 0x01, &longSlice},
        {"coding 5 again, back at another size", 5, 0x01, &longSlice},
        {"coding 4, JPEG size differs from the resolution", 4, 0x01, &wrongJpeg},
        {"coding 0, audio count past the frame", 0, 0x11, &tooMuchAudio},
    };
    uint8_t res = 0;  // 704 x 480, then 704 x 576, ... never the pane's 352 x 240
    for (const auto& c : cases) {
        Bytes before;
        int starts;
        {
            Zu::ScopedLock<std::mutex> l(path.lock());
            before.assign(path.picture().data(),
                          path.picture().data() + size_t(path.picture().pitch()) * 240);
            starts = path.codec().initializeCount();
        }
        Bytes p = *c.payload;
        CDataHdr h = frameHeader(0, c.type, res, uint32_t(p.size()), c.coding);
        EXPECT_EQ(path.putFrame(c.coding, h, p.data(), p.size()), FrameOutcome::kRefused) << c.what;
        res = res == 0 ? 1 : 0;
        Zu::ScopedLock<std::mutex> l(path.lock());
        EXPECT_EQ(path.picture().width(), 352) << c.what;
        EXPECT_EQ(path.picture().height(), 240) << c.what;
        EXPECT_EQ(Bytes(path.picture().data(),
                        path.picture().data() + size_t(path.picture().pitch()) * 240),
                  before)
            << c.what;
        EXPECT_EQ(path.codec().initializeCount(), starts) << c.what;
        EXPECT_EQ(path.coding(), 2) << c.what;
    }
    EXPECT_TRUE(recorder.formats.empty()) << "no recording format change from refused frames";
    // The stream goes on from its reference pictures: the next P frame decodes.
    EXPECT_EQ(put(path, units_[1], 2, 0, 2, 0), FrameOutcome::kPresented);
    Zu::ScopedLock<std::mutex> l(path.lock());
    EXPECT_EQ(path.codec().initializeCount(), firstStarts);
}

// A coding switch on a frame with an unknown resolution code cannot start the
// decoder; the good frames after it, at the pane's size, start it again.
TEST_F(PaneFramePathTest, ADecoderThatCouldNotStartIsStartedByTheNextGoodFrame) {
    makeStream(352, 240, 3, 3);
    media::PaneFramePath path(0, 24);
    ASSERT_EQ(put(path, units_[0], 2, 0, 0), FrameOutcome::kPresented);
    EXPECT_EQ(put(path, units_[1], 7, 0, 2), FrameOutcome::kRefused);
    EXPECT_EQ(put(path, units_[0], 2, 0, 2), FrameOutcome::kPresented);
    EXPECT_EQ(put(path, units_[1], 2, 0, 2), FrameOutcome::kPresented);
}

TEST_F(PaneFramePathTest, RandomPayloadsDoNoHarm) {
    // Random bytes under every coding and resolution code, some with a valid
    // JPEG picture header or slice length: refused, or decoded into the
    // pane's memory and no further (ASan watches).
    media::PaneFramePath path(0, 32);
    video_test::RecordingAudioSink audio;
    video_test::RecordingRecorderSink recorder;
    recorder.recording = true;
    path.setSinks(nullptr, &audio, &recorder);
    std::mt19937 rng(17);
    const uint16_t codings[] = {0, 2, 4, 5};
    const uint8_t resCodes[] = {0, 1, 2, 10, 11, 12, 3};
    for (int round = 0; round < 300; ++round) {
        const uint16_t coding = codings[rng() % 4];
        const uint8_t res = resCodes[rng() % 7];
        Bytes p(rng() % 20000);
        for (auto& b : p)
            b = uint8_t(rng());
        if (p.size() >= 64 && coding == 4) {
            media::FrameSize fs = media::frameSize(res);
            p[4] = uint8_t(fs.height / 16);
            p[5] = uint8_t(fs.width / 16);
        }
        if (p.size() >= 64 && coding == 5 && round % 2) {
            size_t l = p.size() - 64 - rng() % 64;
            p[0] = uint8_t(l);
            p[1] = uint8_t(l >> 8);
            p[2] = uint8_t(l >> 16);
        }
        CDataHdr h = frameHeader(0, uint8_t(rng()), res, uint32_t(p.size()), coding);
        path.putFrame(coding, h, p.data(), p.size());
    }
    // After all that the pane still shows a good stream.
    makeStream(352, 240, 2, 2);
    EXPECT_EQ(put(path, units_[0], 2, 0, 2), FrameOutcome::kPresented);
    EXPECT_EQ(put(path, units_[1], 2, 0, 2), FrameOutcome::kPresented);
}

TEST_F(PaneFramePathTest, RecordingWritesWholeFramesOnly) {
    makeStream(352, 240, 3, 3);
    media::PaneFramePath path(2, 24);
    video_test::RecordingRecorderSink recorder;
    recorder.pane = 2;
    recorder.channel = 4;
    path.setSinks(nullptr, nullptr, &recorder);
    put(path, units_[0], 2, 1);
    EXPECT_TRUE(recorder.frames.empty());  // not recording yet

    recorder.recording = true;
    put(path, units_[0], 2, 1);
    put(path, units_[1], 2, 0, 2, 5);  // another channel
    ASSERT_EQ(recorder.frames.size(), 1u);
    EXPECT_TRUE(recorder.frames[0].key);
    EXPECT_EQ(recorder.frames[0].audioLength, 1024u);
    Bytes expected = units_[0];
    if (expected[2] == 1) expected.insert(expected.begin(), 0);  // four-byte start code
    EXPECT_EQ(recorder.frames[0].video, expected);

    // A frame longer than the scratch buffer is decoded but not written cut short.
    Bytes big = units_[1];
    big.resize(media::PaneFramePath::kScratchCapacity + 100, 0);
    put(path, big, 2);
    EXPECT_EQ(recorder.frames.size(), 1u);
}

TEST_F(PaneFramePathTest, DeinterlaceBlendsTallPicturesOnly) {
    makeStream(704, 480, 1, 1);
    struct {
        uint8_t res;
        bool blended;
    } cases[] = {{0, true}, {1, false}};  // 480 lines, 240 lines
    for (const auto& c : cases) {
        media::PaneFramePath plain(0, 24), deinterlaced(1, 24);
        deinterlaced.setDeinterlace(true);
        ASSERT_EQ(put(plain, units_[0], c.res), FrameOutcome::kPresented);
        ASSERT_EQ(put(deinterlaced, units_[0], c.res), FrameOutcome::kPresented);
        Zu::ScopedLock<std::mutex> a(plain.lock());
        Zu::ScopedLock<std::mutex> b(deinterlaced.lock());
        const auto& p = plain.picture();
        Bytes want(p.data(), p.data() + size_t(p.pitch()) * size_t(p.height()));
        if (c.blended)
            for (int y = 0; y + 1 < p.height(); ++y)
                for (int x = 0; x < p.pitch(); ++x) {
                    size_t i = size_t(y * p.pitch() + x);
                    want[i] = uint8_t((p.data()[i] + p.data()[i + size_t(p.pitch())] + 1) / 2);
                }
        EXPECT_EQ(Bytes(deinterlaced.picture().data(), deinterlaced.picture().data() + want.size()),
                  want)
            << int(c.res);
    }
}

}  // namespace
