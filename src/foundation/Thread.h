#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace Zu {

// Worker-thread base of every connection object and background job.
//
// `start` runs `run` once on a new thread (one step below normal priority);
// `stop` only raises the stop flag (subclasses wake their socket first, then
// call the base); `wait` joins. The usual way to end a worker from another
// thread is `stop` then `wait`; a thread never waits for itself.
//
// Derived destructors must call their own `stop` and `wait` before their
// members go away, so that `run` never sees a half-destroyed object.
class Thread {
  public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Raises the stop flag. Any thread.
    virtual void stop();
    // 0, or -1 when the thread cannot be created or a thread of this object is
    // still running (a second start while one runs is refused).
    virtual int start();
    // Blocks until the thread has ended; 0. Returns at once when called from
    // the worker itself or when no thread was started.
    virtual int wait();

    bool isStopRequested() const;
    bool isRunning() const { return running_.load(); }

  protected:
    // The thread body.
    virtual void run() = 0;

  private:
    void entry();

    mutable std::mutex lock_;
    bool stopRequested_ = false;  // guarded by lock_
    std::atomic<bool> running_{false};
    std::mutex handleLock_;  // guards handle_ (start and wait may race from two threads)
    std::thread handle_;
};

}  // namespace Zu
