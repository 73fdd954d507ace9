#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/Thread.h"

namespace {

class Spinner : public Zu::Thread {
  public:
    ~Spinner() override {
        stop();
        wait();
    }
    std::atomic<int> runs{0};

  protected:
    void run() override {
        ++runs;
        while (!isStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST(ThreadTest, SecondStartWhileRunningIsRefused) {
    Spinner t;
    ASSERT_EQ(t.start(), 0);
    while (!t.isRunning())
        std::this_thread::yield();
    EXPECT_EQ(t.start(), -1);
    t.stop();
    EXPECT_EQ(t.wait(), 0);
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(t.runs.load(), 1);
}

TEST(ThreadTest, StopThenWaitEndsTheWorkerAndStartClearsTheFlag) {
    Spinner t;
    ASSERT_EQ(t.start(), 0);
    t.stop();
    t.wait();
    EXPECT_TRUE(t.isStopRequested());
    ASSERT_EQ(t.start(), 0) << "a finished worker may be started again";
    while (t.runs.load() < 2)
        std::this_thread::yield();
    t.stop();
    t.wait();
    EXPECT_EQ(t.runs.load(), 2);
}

TEST(ThreadTest, WaitWithoutStartReturnsAtOnce) {
    Spinner t;
    EXPECT_EQ(t.wait(), 0);
}

}  // namespace
