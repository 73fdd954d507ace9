#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// A worker that runs until released and notes when its run has ended.
class Gate : public Zu::Thread {
  public:
    ~Gate() override {
        release();
        wait();
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    }
    std::atomic<bool> finished{false};

  protected:
    void run() override {
        std::unique_lock<std::mutex> guard(lock);
        opened.wait(guard, [this] { return open; });
        finished = true;
    }

  private:
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

TEST(ThreadTest, EveryWaiterReturnsOnlyOnceTheWorkerHasEnded) {
    Gate t;
    ASSERT_EQ(t.start(), 0);
    std::atomic<bool> firstReturned{false};
    bool firstSawTheEnd = false;
    std::thread first([&] {
        t.wait();
        firstSawTheEnd = t.finished;
        firstReturned = true;
    });
    // Let the first waiter take the join, then wait from here as well; the
    // worker is released later, from a third thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        t.release();
    });
    EXPECT_EQ(t.wait(), 0);
    EXPECT_TRUE(t.finished) << "the second waiter returned while the worker still ran";
    EXPECT_FALSE(t.isRunning());
    releaser.join();
    first.join();
    EXPECT_TRUE(firstReturned);
    EXPECT_TRUE(firstSawTheEnd);
}

// A job that deletes itself at the end of its run.
class SelfDeleting : public Zu::Thread {
  public:
    explicit SelfDeleting(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    ~SelfDeleting() override {
        stop();
        wait();  // from its own worker: returns at once
        ++*destroyed_;
    }

  protected:
    void run() override { delete this; }

  private:
    std::atomic<int>* destroyed_;
};

TEST(ThreadTest, AThreadObjectMayBeDestroyedOnItsOwnWorker) {
    // Ending the process (std::terminate on a joinable thread) or touching the
    // freed object afterwards (a sanitizer report) would end the child badly.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> destroyed{0};
            for (int i = 0; i < 20; ++i) {
                auto* job = new SelfDeleting(&destroyed);
                if (job->start() != 0) _exit(3);
            }
            while (destroyed.load() < 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ThreadTest, WaitWithoutStartReturnsAtOnce) {
    Spinner t;
    EXPECT_EQ(t.wait(), 0);
}

}  // namespace
