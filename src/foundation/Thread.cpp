#include "Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ScopedLock.h"

namespace Zu {

Thread::Thread() = default;

Thread::~Thread() {
    Thread::stop();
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
    ScopedLock handleGuard(handleLock_);
    if (running_.load()) return -1;
    if (handle_.joinable()) {
        // A finished earlier run: reap it before starting again.
        if (handle_.get_id() == std::this_thread::get_id()) return -1;
        handle_.join();
    }
    {
        ScopedLock guard(lock_);
        stopRequested_ = false;
    }
    running_ = true;
    try {
        handle_ = std::thread(&Thread::entry, this);
    } catch (...) {
        running_ = false;
        return -1;
    }
    return 0;
}

int Thread::wait() {
    std::thread joining;
    {
        ScopedLock handleGuard(handleLock_);
        if (!handle_.joinable()) return 0;
        if (handle_.get_id() == std::this_thread::get_id()) return 0;
        joining = std::move(handle_);
    }
    joining.join();
    return 0;
}

void Thread::entry() {
    // One step below normal priority, best effort (a thread's nice value is
    // per thread on Linux).
    pid_t tid = pid_t(syscall(SYS_gettid));
    int current = getpriority(PRIO_PROCESS, id_t(tid));
    setpriority(PRIO_PROCESS, id_t(tid), current + 1);
    run();
    running_ = false;
}

}  // namespace Zu
