/*
 * Checks that a frame path rebuilds and decodes a JPEG picture from a payload holding a 64-byte
 * picture header and bare scan data. The fixture makes one payload, and each test feeds it, whole
 * or altered, through put to putFrame, then compares the pane's picture memory with a direct
 * decode or an earlier snapshot. The picture is read under the pane's lock, which putFrame also
 * needs, so a test must release it before delivering another frame.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "RecordingSinks.h"
#include "VideoTestHelpers.h"
#include "foundation/ScopedLock.h"
#include "media/PaneFramePath.h"
#include "support/TempDir.h"

namespace {

using media::FrameOutcome;
using video_test::Bytes;
using video_test::frameHeader;

// A smooth 704 x 480 picture (the decoders upsample chroma differently at
// hard edges), its JPEG at quality 75 (the tables
// of quality code 1) and the coding-4 payload made from it.
class PaneJpegTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bgr_.resize(size_t(kW * kH * 3));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &bgr_[size_t((y * kW + x) * 3)];
                p[0] = uint8_t(x * 255 / kW);
                p[1] = uint8_t(y * 255 / kH);
                // The red wave stays between 28 and 228, so the cast to a byte never wraps.
                p[2] = uint8_t(128 + 100 * std::sin(x / 40.0) * std::cos(y / 30.0));
            }
        jpeg_ = video_test::compressJpeg(bgr_.data(), kW, kH, 75);
        ASSERT_FALSE(jpeg_.empty());
        payload_ = video_test::jpegPayload(video_test::jpegScanData(jpeg_), kW, kH, 1);
    }
    // The payload is taken by value, so each call decodes a private copy and payload_ stays intact
    // for the next case or thread.
    FrameOutcome put(media::PaneFramePath& path, Bytes payload, uint8_t res = 0) {
        CDataHdr h = frameHeader(1, 0x01, res, uint32_t(payload.size()), 4);
        return path.putFrame(4, h, payload.data(), payload.size());
    }
    // libjpeg-turbo's own decode of the reference JPEG.
    Bytes referenceDecode() {
        tjhandle h = tjInitDecompress();
        Bytes out(size_t(kW * kH * 3));
        // A failed decode is recorded without leaving the function, so the handle is still
        // destroyed.
        EXPECT_EQ(
            tjDecompress2(h, jpeg_.data(), jpeg_.size(), out.data(), kW, kW * 3, kH, TJPF_BGR, 0),
            0);
        tjDestroy(h);
        return out;
    }

    static constexpr int kW = 704, kH = 480;
    Bytes bgr_, jpeg_, payload_;
    veyra_test::TempDir dir_;
};

TEST_F(PaneJpegTest, RebuiltStreamDecodesLikeTheOriginal) {
    media::PaneFramePath path(3, 24);
    video_test::RecordingPictureSink pictures;
    path.setSinks(&pictures, nullptr, nullptr);
    ASSERT_EQ(put(path, payload_), FrameOutcome::kPresented);
    Bytes reference = referenceDecode();
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        // The comparison takes the picture as one block, which works only while rows follow each
        // other without padding: 704 * 3 = 2112 bytes each.
        EXPECT_EQ(Bytes(path.picture().data(), path.picture().data() + reference.size()),
                  reference);
        EXPECT_EQ(path.frameInfo().width, kW);
        EXPECT_EQ(path.frameInfo().channel, 1);
    }
    ASSERT_EQ(pictures.count(), 1u);

    // The ffmpeg command's decode of the original file agrees as well.
    ASSERT_TRUE(veyra_test::writeFile(dir_.file("a.jpg"), std::string(jpeg_.begin(), jpeg_.end())));
    ASSERT_TRUE(video_test::runFfmpeg(
        {"-i", dir_.file("a.jpg"), "-f", "rawvideo", "-pix_fmt", "bgr24", dir_.file("a.raw")}));
    std::string ff = veyra_test::readFile(dir_.file("a.raw"));
    // The comparison below reads this many bytes from both buffers, so a short ffmpeg output has
    // to end the test here.
    ASSERT_EQ(ff.size(), reference.size());
    Zu::ScopedLock<std::mutex> l(path.lock());
    double db = video_test::psnr(path.picture().data(), reinterpret_cast<const uint8_t*>(ff.data()),
                                 ff.size());
    printf("JPEG against the ffmpeg decode: %.2f dB\n", db);
    // By the usual 8-bit definition, 40 dB is a mean squared error of about 6.5 (255 * 255 /
    // 10000), which leaves room for rounding differences between decoders.
    EXPECT_GE(db, 40.0);
}

TEST_F(PaneJpegTest, ThirtyTwoBitPaneAndScanWithoutEndMarker) {
    media::PaneFramePath path(0, 32);
    Bytes noEnd = payload_;
    ASSERT_EQ(noEnd[noEnd.size() - 2], 0xFF);
    noEnd.resize(noEnd.size() - 2);  // the recorder may leave the end-of-image out
    ASSERT_EQ(put(path, noEnd), FrameOutcome::kPresented);
    Bytes reference = referenceDecode();
    Zu::ScopedLock<std::mutex> l(path.lock());
    ASSERT_EQ(path.picture().pitch(), kW * 4);
    // Pixel i starts at byte 4 * i in the pane but 3 * i in the reference; the pitch check above
    // makes this flat index valid across rows.
    for (size_t i = 0; i < size_t(kW * kH); ++i) {
        const uint8_t* px = path.picture().data() + 4 * i;
        ASSERT_EQ(Bytes(px, px + 3), Bytes(&reference[3 * i], &reference[3 * i] + 3)) << i;
        ASSERT_EQ(px[3], 0xFF);
    }
}

TEST_F(PaneJpegTest, PicturesThatDoNotFitAreDropped) {
    media::PaneFramePath path(0, 24);
    ASSERT_EQ(put(path, payload_), FrameOutcome::kPresented);
    Bytes before;
    {
        Zu::ScopedLock<std::mutex> l(path.lock());
        before.assign(path.picture().data(), path.picture().data() + kW * kH * 3);
    }
    Bytes giant = payload_;
    // Header bytes 4 and 5 hold height and width in units of 16: the valid payload has 30 and 44,
    // and 255 gives 4080.
    giant[4] = 255;  // 4080 lines
    giant[5] = 255;  // 4080 pixels
    Bytes other = payload_;
    other[4] = 18;  // 288 lines: not what res 0 says
    Bytes tooLong = payload_;
    // The filler goes in ahead of the last two bytes, so the payload still finishes with its end
    // marker and only its length is wrong.
    tooLong.insert(tooLong.end() - 2, 512000 - 593, 0x11);
    struct {
        const char* what;
        Bytes payload;
        uint8_t res;
        FrameOutcome outcome;
    } cases[] = {
        {"4080 x 4080 in a 704 x 480 pane", giant, 0, FrameOutcome::kRefused},
        {"size differs from the resolution code", other, 0, FrameOutcome::kRefused},
        {"shorter than the picture header", Bytes(payload_.begin(), payload_.begin() + 63), 0,
         FrameOutcome::kRefused},
        {"longer than the JPEG buffer", tooLong, 0, FrameOutcome::kRefused},
        {"unknown resolution code", payload_, 5, FrameOutcome::kRefused},
        {"corrupt scan", Bytes(payload_.begin(), payload_.begin() + 64 + 10), 0,
         FrameOutcome::kPresented},  // a short scan is a warning: grey rows
    };
    // All cases share one path, and a refused frame must leave the first picture untouched. The
    // presented case has to stay last, because it replaces the picture that the refused cases
    // compare with.
    for (const auto& c : cases) {
        EXPECT_EQ(put(path, c.payload, c.res), c.outcome) << c.what;
        Zu::ScopedLock<std::mutex> l(path.lock());
        if (c.outcome == FrameOutcome::kRefused) {
            EXPECT_EQ(Bytes(path.picture().data(), path.picture().data() + before.size()), before)
                << c.what;
        }
    }
}

TEST_F(PaneJpegTest, ResetAndCloseWhileFramesArrive) {
    // A connection thread keeps delivering JPEG frames while the user
    // interface resets the pane and finally closes it: every frame is decoded
    // whole under the pane's lock or not at all, and none after close.
    media::PaneFramePath path(0, 24);
    video_test::RecordingPictureSink pictures;
    path.setSinks(&pictures, nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> afterClose{0};
    std::atomic<bool> closed{false};
    std::thread delivery([&] {
        while (!stop) {
            // Read before the frame is delivered: a frame that began before close may still be
            // presented, and only one begun after close returned counts as an error.
            bool wasClosed = closed;
            FrameOutcome o = put(path, payload_);
            if (wasClosed && o != FrameOutcome::kNotShown) ++afterClose;
        }
    });
    for (int i = 0; i < 20; ++i) {
        path.reset();
        std::this_thread::yield();
    }
    path.close();
    closed = true;
    // Gives the delivery thread time to try frames on the closed pane before it is told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    delivery.join();
    EXPECT_EQ(afterClose, 0);
    Zu::ScopedLock<std::mutex> l(path.lock());
    EXPECT_FALSE(path.hasPicture());
    EXPECT_EQ(path.picture().data(), nullptr);
}

}  // namespace
