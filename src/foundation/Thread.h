#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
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
//
// An object may be destroyed on its own worker (a job that deletes itself at
// the end of `run`): the thread is then let go, and once `run` returns nothing
// of the object is touched again.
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
    // Blocks until the thread has ended; 0. Several threads may wait at once:
    // each returns only once the worker has ended. Returns at once when called
    // from the worker itself or when no thread was started.
    virtual int wait();

    bool isStopRequested() const;
    bool isRunning() const { return state_->running.load(); }

  protected:
    // The thread body.
    virtual void run() = 0;

  private:
    // What the worker still touches after `run` returns: shared with it, so
    // that it outlives an object destroyed on its own worker.
    struct State {
        std::atomic<bool> running{false};
    };

    static void entry(Thread* self, std::shared_ptr<State> state);

    mutable std::mutex lock_;
    bool stopRequested_ = false;  // guarded by lock_
    std::shared_ptr<State> state_ = std::make_shared<State>();
    // handleLock_ guards handle_, workerId_ and joining_ (start and several
    // waits may race from different threads).
    std::mutex handleLock_;
    std::condition_variable joined_;  // a join by one waiter has ended
    std::thread handle_;
    std::thread::id workerId_;  // the worker, until it has been joined
    bool joining_ = false;      // a waiter has taken handle_ and joins it
};

}  // namespace Zu
