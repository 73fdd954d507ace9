// Does the recorder serve a second search at the same time? Measured against
// the simulator, which plays the protocol as recorders do: on one command
// connection a new search start ends the search before it; a second command
// connection (an archive connection of its own) has a search of its own,
// and a playback running on the first connection goes on undisturbed while
// the second reads. Thumbnails, exports and instant replays therefore read
// over a connection of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "SimulatorProcess.h"
#include "archive/ArchiveClient.h"
#include "archive/ArchiveReader.h"
#include "playback/CSearchCtrl.h"
#include "playback/SessionSearchRequests.h"
#include "protocol/ServerSession.h"
#include "support/ArchiveScenario.h"

namespace {

using archive::ArchiveReader;

int64_t at(int hour, int minute, int second) {
    return testsupport::archiveDayAt(hour, minute, second);
}

// The played frames' capture seconds, of camera 1.
class PlayedSeconds : public playback::PlaybackOutput {
  public:
    void putFrame(int pane, uint16_t, const CDataHdr& hdr, uint8_t*, size_t) override {
        if (pane != 0) return;
        std::lock_guard<std::mutex> g(lock_);
        seconds_.push_back(hdr.timeSeconds());
        changed_.notify_all();
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(60), [&] { return seconds_.size() >= n; });
    }
    std::vector<uint32_t> seconds() {
        std::lock_guard<std::mutex> g(lock_);
        return seconds_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<uint32_t> seconds_;
};

class Forward : public ServerSession::Listener {
  public:
    playback::CSearchCtrl* control = nullptr;
    void onSearchStartResult(const protocol::SearchStartResult& r) override {
        if (control) control->onSearchStartResult(r.status, r.noData);
    }
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override {
        if (control) control->onSearchData(status, channel, block, size);
    }
};

class SecondSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start({"--model", "6"},
                               testsupport::archiveScenario("2025-03-10", {{1, "10:00", "10:10", 1}})))
            << sim_.output();
    }
    archive::ArchiveClient::Target target() const {
        return {"", "127.0.0.1", sim_.port(), "Admin", "00000000"};
    }
    e2e::SimulatorProcess sim_;
};

// The search replies of a connection, as they come.
class Replies : public archive::SearchReplies {
  public:
    void searchStarted(const protocol::SearchStartResult&) override {
        std::lock_guard<std::mutex> g(lock_);
        ++starts_;
        changed_.notify_all();
    }
    void searchData(uint8_t status, uint8_t, const uint8_t* block, size_t size) override {
        std::lock_guard<std::mutex> g(lock_);
        if (status == 0 && size > 0) {
            auto gop = CGop::fromPaddedBlock(block, size);
            CDataHdr h;
            if (gop && gop->frameHeader(0, &h)) seconds_.push_back(h.timeSeconds());
        }
        changed_.notify_all();
    }
    bool waitStarts(int n) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(10), [&] { return starts_ >= n; });
    }
    bool waitGops(size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(10), [&] { return seconds_.size() >= n; });
    }
    std::vector<int64_t> seconds() {
        std::lock_guard<std::mutex> g(lock_);
        return seconds_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int starts_ = 0;
    std::vector<int64_t> seconds_;
};

TEST_F(SecondSearch, OnOneConnectionANewStartEndsTheSearchBefore) {
    archive::ArchiveClient client;
    Replies replies;
    client.setReplies(&replies);
    std::string reason;
    ASSERT_TRUE(client.open(target(), 10000, &reason)) << reason;
    auto accepted = [&] {
        for (int i = 0; i < 1000 && !client.isSearchAccepted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return client.isSearchAccepted();
    };
    ASSERT_TRUE(client.sendSearchStart(0, Zu::DateTime(int32_t(at(10, 2, 0)), 0), false));
    ASSERT_TRUE(replies.waitStarts(1) && accepted());
    ASSERT_TRUE(client.sendSearchDataRequest(0, 1));
    ASSERT_TRUE(client.sendSearchDataRequest(0, 1));
    ASSERT_TRUE(replies.waitGops(2));
    // A second search on the same connection, without a stop: the first
    // one's place (10:02:02 next) is gone.
    ASSERT_TRUE(client.sendSearchStart(0, Zu::DateTime(int32_t(at(10, 7, 0)), 0), false));
    ASSERT_TRUE(replies.waitStarts(2) && accepted());
    ASSERT_TRUE(client.sendSearchDataRequest(0, 1));
    ASSERT_TRUE(replies.waitGops(3));
    EXPECT_EQ(replies.seconds(),
              (std::vector<int64_t>{at(10, 2, 0), at(10, 2, 1), at(10, 7, 0)}));
    client.close();
}

TEST_F(SecondSearch, ASecondConnectionSearchesWhilePlaybackGoesOn) {
    Forward listener;
    ServerSession session(listener);
    playback::SessionSearchRequests requests(session);
    PlayedSeconds played;
    playback::CSearchCtrl control(requests, played);
    control.setRecorderModel(6);
    control.setChannelCount(4);
    listener.control = &control;
    ServerSession::Settings s{"", "127.0.0.1", sim_.port(), "Admin", "00000000"};
    ASSERT_TRUE(session.connectServer(s));
    for (int i = 0; i < 200 && !session.isLoggedIn(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(session.isLoggedIn());
    Zu::DateTime begin(int32_t(at(0, 0, 0)), 0), end(int32_t(at(23, 59, 59)), 0);
    control.startSearchAt(begin, end, at(10, 0, 0) * 1000, false);
    ASSERT_TRUE(played.waitFor(8));  // a second is playing

    archive::ArchiveClient client;
    std::string reason;
    ASSERT_TRUE(client.open(target(), 10000, &reason)) << reason;
    ArchiveReader reader(client);
    int gops = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = reader.readRange(
        0, at(10, 5, 0), at(10, 5, 30),
        [&](std::unique_ptr<CGop>) {
            ++gops;
            return true;
        },
        nullptr, &reason);
    const double readSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const size_t before = played.seconds().size();
    ASSERT_TRUE(played.waitFor(before + 16));  // and playback goes on
    control.stopPlayback();
    listener.control = nullptr;
    session.disconnectAll();

    EXPECT_EQ(result, ArchiveReader::Result::kDone) << reason;
    EXPECT_EQ(gops, 30);
    // The playback's pictures ran on in order from 10:00, untouched by the
    // second search at 10:05.
    const auto seconds = played.seconds();
    EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
    EXPECT_LT(int64_t(seconds.back()), at(10, 5, 0));
    printf("figure second_search_served 1 bool\n");
    printf("figure second_search_gops_per_s %.1f gop/s\n", gops / readSeconds);
}

}  // namespace
