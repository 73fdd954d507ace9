// The connect-all worker only paces: one post per entry, in order, a pause
// apart, then "done"; stop ends the pause at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/CConnectAllThread.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The callbacks take the lock because they run while the worker is active. After wait returns the
// worker has ended, so the results are read without it.
TEST(ConnectAllPacing, OnePostPerEntryInOrderAPauseApart) {
    std::mutex lock;
    std::vector<std::pair<int, Clock::time_point>> posts;
    bool done = false;
    CConnectAllThread worker(
        [&](int id) {
            std::lock_guard<std::mutex> g(lock);
            posts.emplace_back(id, Clock::now());
        },
        [&] {
            std::lock_guard<std::mutex> g(lock);
            done = true;
        },
        200);
    worker.setEntries({7, 3, 9});
    ASSERT_EQ(worker.start(), 0);
    worker.wait();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].first, 7);
    EXPECT_EQ(posts[1].first, 3);
    EXPECT_EQ(posts[2].first, 9);
    // The pause is 200 ms; 5 ms of slack allows for timer inaccuracy.
    for (int i = 1; i < 3; ++i) EXPECT_GE(posts[i].second - posts[i - 1].second, 195ms);
    EXPECT_TRUE(done);
}

// Three entries have two pauses between them, 20 seconds at full length. Ending within 5 seconds
// therefore proves that the pause was cut short.
TEST(ConnectAllPacing, StopEndsThePauseAtOnceAndStillSaysDone) {
    std::atomic<int> postsSeen{0};
    bool done = false;
    CConnectAllThread worker([&](int) { ++postsSeen; }, [&] { done = true; }, 10000);
    worker.setEntries({1, 2, 3});
    const auto start = Clock::now();
    ASSERT_EQ(worker.start(), 0);
    while (postsSeen == 0) std::this_thread::sleep_for(1ms);
    // The first post has been seen by now, so the stop falls before the second one is due.
    worker.stop();
    worker.wait();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(postsSeen, 1);
    EXPECT_TRUE(done);
}

// setEntries is not called here. The done callback must come even with nothing to post, or whoever
// waits for it would wait forever.
TEST(ConnectAllPacing, NoEntriesIsDoneAtOnce) {
    bool done = false;
    CConnectAllThread worker([](int) {}, [&] { done = true; }, 10000);
    ASSERT_EQ(worker.start(), 0);
    worker.wait();
    EXPECT_TRUE(done);
}

}  // namespace
