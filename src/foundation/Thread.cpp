#include "Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ScopedLock.h"

namespace Zu {

Thread::Thread() = default;

Thread::~Thread() {
    Thread::stop();
    {
        std::unique_lock<std::mutex> guard(handleLock_);
        if (workerId_ == std::this_thread::get_id()) {
            // Destroyed by its own worker: nothing can join it. It touches
            // only the shared state once `run` returns.
            if (handle_.joinable()) handle_.detach();
            return;
        }
    }
    Thread::wait();
}

void Thread::stop() {
    ScopedLock guard(lock_);
    stopRequested_ = true;
}

bool Thread::isStopRequested() const {
    ScopedLock guard(lock_);
    return stopRequested_;
}

int Thread::start() {
    std::unique_lock<std::mutex> handleGuard(handleLock_);
    if (state_->running.load()) return -1;
    if (workerId_ == std::this_thread::get_id()) return -1;
    // A finished earlier run: reap it (or let its waiter finish) first.
    joined_.wait(handleGuard, [this] { return !joining_; });
    if (handle_.joinable()) handle_.join();
    workerId_ = {};
    {
        ScopedLock guard(lock_);
        stopRequested_ = false;
    }
    state_->running = true;
    try {
        handle_ = std::thread(&Thread::entry, this, state_);
    } catch (...) {
        state_->running = false;
        return -1;
    }
    workerId_ = handle_.get_id();
    return 0;
}

int Thread::wait() {
    std::unique_lock<std::mutex> handleGuard(handleLock_);
    if (workerId_ == std::this_thread::get_id()) return 0;
    if (joining_) {
        // Another waiter joins the worker: return when it has.
        joined_.wait(handleGuard, [this] { return !joining_; });
        return 0;
    }
    if (!handle_.joinable()) return 0;
    std::thread joining = std::move(handle_);
    joining_ = true;
    handleGuard.unlock();
    joining.join();
    handleGuard.lock();
    joining_ = false;
    // Joined: the id may now be given to another thread.
    workerId_ = {};
    joined_.notify_all();
    return 0;
}

void Thread::entry(Thread* self, std::shared_ptr<State> state) {
    // One step below normal priority, best effort (a thread's nice value is
    // per thread on Linux).
    pid_t tid = pid_t(syscall(SYS_gettid));
    int current = getpriority(PRIO_PROCESS, id_t(tid));
    setpriority(PRIO_PROCESS, id_t(tid), current + 1);
    self->run();
    // `self` may be gone by now (destroyed on this thread).
    state->running = false;
}

}  // namespace Zu
