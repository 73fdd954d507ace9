#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AviTestHelpers.h"
#include "media/DBAVIFile.h"
#include "support/RiffWalker.h"
#include "support/TempDir.h"

namespace {

const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A recording of a little over 1 GiB with the format's own limits: the first
// RIFF segment ends past 1008 MiB and the rest goes into an AVIX segment.
// Frames are real H.264 made large with filler data, so few are needed.
TEST(DBAVIFileSlowTest, ARecordingPastTheSegmentLimitContinuesInAnAvixSegment) {
    veyra_test::TempDir dir;
    auto small = avi_test::makeH264(dir.path(), 30, 10);
    ASSERT_EQ(small.size(), 30u);
    auto units = avi_test::withFiller(small, (size_t(4) << 20) + 1);
    const size_t frames = 270;  // about 1.1 GiB
    const std::string pcm(2048, '\x07');

    std::string path = dir.file("long.avi");
    DBAVIFile avi;
    ASSERT_TRUE(avi.open(path, 0, 704, 480, 15, 2, 16000, 1, 1));
    for (size_t i = 0; i < frames; ++i) {
        const auto& u = units[i % units.size()];
        ASSERT_TRUE(avi.writeVideo(bytesOf(u.bytes), u.bytes.size(), u.key)) << i;
        ASSERT_TRUE(avi.writeAudio(bytesOf(pcm), pcm.size())) << i;
    }
    ASSERT_TRUE(avi.close());

    auto info = veyra_test::walkAvi(path);
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_GT(info.fileSize, uint64_t(1056964608) + (64 << 20));
    EXPECT_EQ(info.segments, (std::vector<std::string>{"AVI ", "AVIX"}));
    const auto& video = info.streams.at(0).entries;
    ASSERT_EQ(video.size(), frames);
    ASSERT_EQ(info.streams.at(1).entries.size(), frames);
    EXPECT_EQ(info.dmlhFrames, frames);

    // The chunks on both sides of the segment boundary hold what was written.
    size_t firstInAvix = 0;
    while (firstInAvix < frames && video[firstInAvix].chunkPos < uint64_t(1056964608))
        ++firstInAvix;
    ASSERT_GT(firstInAvix, 0u);
    ASSERT_LT(firstInAvix, frames);
    for (size_t i : {size_t(0), firstInAvix - 1, firstInAvix, frames - 1})
        EXPECT_EQ(veyra_test::readChunkData(path, video[i]), units[i % units.size()].bytes)
            << "frame " << i;

    auto probe = avi_test::probeStreams(path);
    ASSERT_EQ(probe.size(), 2u);
    EXPECT_EQ(probe[0]["codec_name"], "h264");
    EXPECT_EQ(probe[0]["r_frame_rate"], "15/1");
    EXPECT_EQ(probe[0]["nb_read_packets"], std::to_string(frames));
    EXPECT_EQ(probe[1]["nb_read_packets"], std::to_string(frames));
    EXPECT_EQ(avi_test::decodeErrors(path), "");
}

}  // namespace
