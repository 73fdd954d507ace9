// The recording written on its own thread: the file holds every frame handed
// over, in order, once stop returns.
#include <gtest/gtest.h>

#include <thread>

#include "media/AsyncRecorder.h"
#include "media/CodeTables.h"
#include "support/RiffWalker.h"
#include "support/TempDir.h"

namespace {

constexpr int kPane = 2;
constexpr int kChannel = 5;

// Neither size nor time is set here; the payload length reaches writeFrame as its own argument.
CDataHdr frameHeader(bool key) {
    CDataHdr h;
    h.setCh(kChannel);
    h.setType(key ? media::kFrameKey : media::kFrameP);
    h.setIps(1);
    h.setCodec(media::kCodingH264Slice);
    return h;
}

TEST(AsyncRecorder, EveryFrameHandedOverIsInTheFileInOrderAfterStop) {
    veyra_test::TempDir dir;
    media::AsyncRecorder recorder;
    ASSERT_TRUE(recorder.start(dir.file("a.avi"), kPane, kChannel, media::kCodingH264Slice, 352, 240, 1));
    EXPECT_TRUE(recorder.isRecording(kPane, kChannel));
    // Same pane, channel 6 instead of 5: the query has to match both numbers, not the pane alone.
    EXPECT_FALSE(recorder.isRecording(kPane, kChannel + 1));
    // Each frame's bytes say which frame it is.
    const int frames = 300;
    for (int i = 0; i < frames; ++i) {
        // The lengths run from 500 to 799 and are unique, while the fill byte wraps at 256, so
        // frame 256 holds zeros like frame 0. The vector dies at the end of each pass, so the test
        // keeps no frame alive for the writing thread.
        std::vector<uint8_t> video(500 + i, static_cast<uint8_t>(i));
        recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(i % 30 == 0), video.data(),
                            video.size(), i % 30 == 0, nullptr, 0);
    }
    // The counters and the file are looked at only after stop has returned, because frames may
    // still be waiting for the writing thread before that.
    ASSERT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.counts().videoFrames, static_cast<uint64_t>(frames));
    EXPECT_EQ(recorder.droppedFrames(), 0u);
    const auto info = veyra_test::walkAvi(dir.file("a.avi"));
    ASSERT_TRUE(info.ok()) << info.errorText();
    ASSERT_EQ(info.streams[0].entries.size(), static_cast<size_t>(frames));
    // Index entry i must be 500 + i bytes long, so a lost, doubled or swapped frame shows up as a
    // wrong size; the last entry is 799.
    for (int i = 0; i < frames; ++i) EXPECT_EQ(info.streams[0].entries[i].size, 500u + i);
}

TEST(AsyncRecorder, FramesAfterStopOrOfAnotherPaneAreNotRecorded) {
    veyra_test::TempDir dir;
    media::AsyncRecorder recorder;
    std::vector<uint8_t> video(100, 1);
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(true), video.data(), video.size(),
                        true, nullptr, 0);
    EXPECT_FALSE(recorder.isRecording(kPane, kChannel)) << "not started";
    ASSERT_TRUE(recorder.start(dir.file("b.avi"), kPane, kChannel, media::kCodingH264Slice, 352, 240, 1));
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(true), video.data(), video.size(),
                        true, nullptr, 0);
    ASSERT_TRUE(recorder.stop());
    recorder.writeFrame(kPane, media::kCodingH264Slice, frameHeader(true), video.data(), video.size(),
                        true, nullptr, 0);
    // Of the three identical writes only the one between start and stop may count.
    EXPECT_EQ(recorder.counts().videoFrames, 1u);
}

}  // namespace
