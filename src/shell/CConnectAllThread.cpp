/*
 * Posts the entry ids one at a time with a pause after each that stop can cut short, then reports
 * the end, also after a stop.
 */
#include "shell/CConnectAllThread.h"

#include <chrono>

CConnectAllThread::CConnectAllThread(Post post, Done done, int pauseMs)
    : post_(std::move(post)), done_(std::move(done)), pauseMs_(pauseMs) {}

CConnectAllThread::~CConnectAllThread() {
    stop();
    wait();
}

void CConnectAllThread::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so the request cannot fall between the worker's test and its sleep
        // and leave the wake-up unheard.
        Zu::Thread::stop();
    }
    wake_.notify_all();
}

void CConnectAllThread::run() {
    for (size_t i = 0; i < ids_.size() && !isStopRequested(); ++i) {
        post_(ids_[i]);
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait_for(guard, std::chrono::milliseconds(pauseMs_),
                       [this] { return isStopRequested(); });
    }
    done_();
}
