#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "RecordingSinks.h"
#include "VideoTestHelpers.h"
#include "foundation/ScopedLock.h"
#include "media/DecodeLock.h"
#include "media/PaneFramePath.h"
#include "support/TempDir.h"

namespace {

using media::FrameOutcome;
using video_test::Bytes;
using namespace std::chrono_literals;

// Each pane decodes under its own lock; the decode lock is not held while
// decoding. A pane whose lock is held (painting, BMP capture, AVI start or
// stop) makes only its own frames wait.
class PaneLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Bytes stream = video_test::makeH264Stream(dir_.file("s.h264"), 352, 240, 2, 2);
        auto units = video_test::splitAccessUnits(stream);
        ASSERT_EQ(units.size(), 2u);
        payload_ = video_test::recorderPayload(units[0], 0);
        hdr_ = video_test::frameHeader(0, 0x01, 2, uint32_t(payload_.size()), 2);
    }
    // Each call decodes its own copy, as each connection has its own buffer.
    std::future<FrameOutcome> putAsync(media::PaneFramePath& path) {
        return std::async(std::launch::async, [this, &path] {
            Bytes copy = payload_;
            return path.putFrame(2, hdr_, copy.data(), copy.size());
        });
    }

    veyra_test::TempDir dir_;
    Bytes payload_;
    CDataHdr hdr_;
};

TEST_F(PaneLockTest, APaneHeldDelaysOnlyItsOwnFrames) {
    media::PaneFramePath a(0, 24), b(1, 24);
    std::future<FrameOutcome> waiting;
    {
        // As the BMP capture does: the decode lock, then the pane's lock.
        Zu::ScopedLock<media::DecodeMutex> decode(media::decodeLock());
        Zu::ScopedLock<std::mutex> paneA(a.lock());
        waiting = putAsync(a);
        // Pane b decodes meanwhile: neither the decode lock nor a's lock stops it.
        auto other = putAsync(b);
        ASSERT_EQ(other.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(other.get(), FrameOutcome::kPresented);
        EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    }
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), FrameOutcome::kPresented);
}

// Asks, from another thread, whether the decode lock is free.
struct DecodeLockProbe : media::PictureSink {
    void pictureReady(int, const media::FrameInfo&) override {
        freeWhilePresenting = std::async(std::launch::async, [] {
                                  bool got = media::decodeLock().try_lock();
                                  if (got) media::decodeLock().unlock();
                                  return got;
                              }).get();
    }
    bool freeWhilePresenting = false;
};

TEST_F(PaneLockTest, CallerLookingUpUnderTheDecodeLockHandsItOver) {
    media::PaneFramePath pane(0, 24);
    DecodeLockProbe probe;
    pane.setSinks(&probe, nullptr, nullptr);
    std::unique_lock<media::DecodeMutex> decode(media::decodeLock());
    // ... the caller finds the view and pane in the view table here ...
    Bytes copy = payload_;
    EXPECT_EQ(pane.putFrame(2, hdr_, copy.data(), copy.size(), decode), FrameOutcome::kPresented);
    EXPECT_FALSE(decode.owns_lock());
    EXPECT_TRUE(probe.freeWhilePresenting);
}

TEST_F(PaneLockTest, ClosingWaitsForTheDecodeInProgress) {
    // The pane is closed while a frame is being presented: close returns only
    // after that frame, and the picture memory is freed after it.
    struct SlowSink : media::PictureSink {
        void pictureReady(int, const media::FrameInfo&) override {
            entered.set_value();
            std::this_thread::sleep_for(50ms);
            done = true;
        }
        std::promise<void> entered;
        std::atomic<bool> done{false};
    } slow;
    media::PaneFramePath pane(0, 24);
    pane.setSinks(&slow, nullptr, nullptr);
    auto decoding = putAsync(pane);
    slow.entered.get_future().wait();
    pane.close();
    EXPECT_TRUE(slow.done);
    EXPECT_EQ(decoding.get(), FrameOutcome::kPresented);
    Bytes copy = payload_;
    EXPECT_EQ(pane.putFrame(2, hdr_, copy.data(), copy.size()), FrameOutcome::kNotShown);
}

}  // namespace
