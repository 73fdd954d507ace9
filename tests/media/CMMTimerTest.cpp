/*
 * Exercises CMMTimer against the real clock, with a timer thread running callbacks that count into
 * atomics while the test thread polls those counters through eventually. Two tests are free of
 * timing: the clamping of the resolution and the arithmetic of nextDue. The others start a timer,
 * wait for proof that a callback has run, then stop or replace the timer and check that the
 * counters no longer move. start returns 1 on success and 0 when refused, and running is nonzero
 * while a timer is active.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "media/CMMTimer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits up to 10 s for a condition that a timer thread makes true.
template <class Pred>
bool eventually(Pred pred) {
    auto deadline = Clock::now() + 10s;
    // The condition is tested before the clock, so one that is already true costs no sleep, and
    // one that turns true during the last sleep still counts.
    while (!pred()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(CMMTimerTest, ResolutionIsClampedToTheDeviceRange) {
    struct Case {
        unsigned request;
        CMMTimer::DeviceCaps caps;
        unsigned expected;
    } cases[] = {
        {25, {1, 1000000}, 25},
        {25, {30, 1000000}, 30},
        {0, {1, 1000000}, 1},
        {5000000, {1, 1000000}, 1000000},
    };
    for (const auto& c : cases) {
        // A new timer for each row, because the resolution is expected to be 0 until setResolution
        // has been called.
        CMMTimer timer;
        EXPECT_EQ(timer.resolution(), 0u);
        EXPECT_EQ(timer.setResolution(c.request, c.caps), 0);
        EXPECT_EQ(timer.resolution(), c.expected) << c.request;
    }
}

TEST(CMMTimerTest, NextDueStaysOnTheGridAndSkipsMissedPeriods) {
    // Made-up time points are enough here, since nextDue takes the start, the current time and the
    // period as arguments.
    const auto t0 = Clock::time_point{};
    const auto p = 25ms;
    struct Case {
        std::chrono::milliseconds now;
        std::chrono::milliseconds expected;
    } cases[] = {
        {0ms, 25ms},      {10ms, 25ms}, {25ms, 25ms},    // on time: the next period
        {26ms, 50ms},     {60ms, 75ms}, {100ms, 100ms},  // late: missed periods skipped
        {1001ms, 1025ms},
    };
    // The result is the first multiple of 25 ms at or after now, but not the start itself: 60
    // gives 75, 100 gives 100, and 0 gives 25.
    for (const auto& c : cases)
        EXPECT_EQ(CMMTimer::nextDue(t0, t0 + c.now, p), t0 + c.expected) << c.now.count();
}

TEST(CMMTimerTest, PeriodicTicksUntilStopped) {
    CMMTimer timer;
    std::atomic<int> ticks{0};
    EXPECT_EQ(timer.running(), 0u);
    ASSERT_EQ(timer.start(
                  5, [&] { ++ticks; }, true),
              1);
    EXPECT_NE(timer.running(), 0u);
    ASSERT_TRUE(eventually([&] { return ticks >= 5; }));
    EXPECT_TRUE(timer.stop());
    EXPECT_EQ(timer.running(), 0u);
    // Read after stop has returned, so a single later tick would make the two counts differ.
    int after = ticks;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks, after) << "a callback ran after stop returned";
    EXPECT_FALSE(timer.stop()) << "stop on a stopped timer";
}

TEST(CMMTimerTest, OneShotFiresOnce) {
    CMMTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_EQ(timer.start(
                  5, [&] { ++ticks; }, false),
              1);
    ASSERT_TRUE(eventually([&] { return ticks == 1; }));
    // Polled rather than checked once, because the callback raises the count before the timer
    // thread can mark the one-shot as over.
    EXPECT_TRUE(eventually([&] { return timer.running() == 0; }));
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.stop());
}

TEST(CMMTimerTest, StartReplacesARunningTimer) {
    CMMTimer timer;
    std::atomic<int> first{0}, second{0};
    ASSERT_EQ(timer.start(
                  2, [&] { ++first; }, true),
              1);
    ASSERT_TRUE(eventually([&] { return first > 0; }));
    unsigned firstId = timer.running();
    ASSERT_EQ(timer.start(
                  2, [&] { ++second; }, true),
              1);
    // Taken once the second start has returned. The later equality therefore requires start to
    // have ended the first timer's callbacks before returning.
    int firstAfter = first;
    EXPECT_NE(timer.running(), firstId);
    ASSERT_TRUE(eventually([&] { return second >= 3; }));
    EXPECT_EQ(first, firstAfter) << "the replaced timer still ticks";
    EXPECT_TRUE(timer.stop());
}

TEST(CMMTimerTest, StopDuringACallbackWaitsForItToFinish) {
    CMMTimer timer;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    ASSERT_EQ(timer.start(
                  1,
                  [&] {
                      ++calls;
                      entered = true;
                      std::this_thread::sleep_for(150ms);
                      finished = true;
                  },
                  true),
              1);
    // Waiting for the entry puts the stop inside the callback's 150 ms sleep, which is the case
    // under test.
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    EXPECT_TRUE(timer.stop());
    EXPECT_TRUE(finished) << "stop returned while the callback was still running";
    int after = calls;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(calls, after);
}

TEST(CMMTimerTest, TheCallbackMayAskForTheResolutionWhileStopWaits) {
    // Heap-held so that a deadlock can be left behind as a failure instead of
    // hanging the test in the destructors.
    auto timer = std::make_unique<CMMTimer>();
    timer->setResolution(25);
    std::atomic<bool> entered{false};
    std::atomic<unsigned> seen{0};
    ASSERT_EQ(timer->start(
                  1,
                  [&] {
                      entered = true;
                      std::this_thread::sleep_for(50ms);
                      seen = timer->resolution();
                  },
                  true),
              1);
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    // stop runs on its own thread so that the wait can time out. The destructor of a future from
    // std::async blocks until its task ends, so the future must be released too when stop hangs.
    auto stopped = std::make_unique<std::future<bool>>(
        std::async(std::launch::async, [&] { return timer->stop(); }));
    if (stopped->wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "stop did not return while the callback asked for the resolution";
        (void)stopped.release();
        (void)timer.release();
        return;
    }
    EXPECT_TRUE(stopped->get());
    EXPECT_EQ(seen, 25u);
}

TEST(CMMTimerTest, StopFromTheCallbackEndsTheTickingWithoutDeadlock) {
    // These counters are declared outside the block so that they outlive the timer whose callback
    // refers to them.
    std::atomic<int> calls{0};
    // -1 means not called yet; it differs from both 0 and 1, which are the results start and stop
    // can store.
    std::atomic<int> startFromCallback{-1};
    std::atomic<int> stopFromCallback{-1};
    {
        CMMTimer timer;
        ASSERT_EQ(timer.start(
                      2,
                      [&] {
                          // The third call alone makes the nested calls. Both are expected to
                          // return 0: a callback cannot replace its own timer, and stop cannot
                          // wait for the callback it is called from.
                          if (++calls == 3) {
                              startFromCallback = timer.start(
                                  2, [] {}, true);
                              stopFromCallback = timer.stop();
                          }
                      },
                      true),
                  1);
        ASSERT_TRUE(eventually([&] { return stopFromCallback != -1; }));
        EXPECT_EQ(startFromCallback, 0);
        EXPECT_EQ(stopFromCallback, 0);
        EXPECT_TRUE(eventually([&] { return timer.running() == 0; }));
        std::this_thread::sleep_for(30ms);
        // The count stays at 3, so the refused start left nothing ticking and the stop took effect
        // once the callback returned.
        EXPECT_EQ(calls, 3);
        // The timer can be used again afterwards.
        std::atomic<int> more{0};
        ASSERT_EQ(timer.start(
                      2, [&] { ++more; }, true),
                  1);
        ASSERT_TRUE(eventually([&] { return more > 0; }));
    }  // the destructor stops and joins
}

TEST(CMMTimerTest, RefusesWhatCannotTick) {
    CMMTimer timer;
    EXPECT_EQ(timer.start(
                  0, [] {}, true),
              0)
        << "periodic with no period";
    EXPECT_EQ(timer.start(5, nullptr, true), 0);
    // Neither refused call may leave an active timer behind.
    EXPECT_EQ(timer.running(), 0u);
}

}  // namespace
