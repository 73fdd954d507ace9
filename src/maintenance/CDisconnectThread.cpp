/*
 * Hands queued hosts to post_ in batches from a worker thread, pausing after each batch. addHost()
 * ends the old run before it queues a host and starts the next, while lock_ guards the queue and
 * the stop flag.
 */
#include "maintenance/CDisconnectThread.h"

#include <chrono>

namespace maintenance {

CDisconnectThread::CDisconnectThread(Post post, int pauseMs)
    : post_(std::move(post)), pauseMs_(pauseMs) {}

CDisconnectThread::~CDisconnectThread() {
    stop();
    wait();
}

void CDisconnectThread::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so the worker cannot miss the wake-up between testing the flag and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    Zu::Thread::stop();
}

void CDisconnectThread::addHost(const std::string& host) {
    stop();
    wait();
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = false;
        hosts_.push_back(host);
    }
    start();
}

std::vector<std::string> CDisconnectThread::hosts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return hosts_;
}

void CDisconnectThread::run() {
    for (;;) {
        std::vector<std::string> hosts;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopping_ || hosts_.empty()) break;
            // Swapping empties the queue and lets post_ run without the lock held.
            hosts.swap(hosts_);
        }
        for (const std::string& host : hosts)
            post_(host);
        // The recorders restart; give them time before anything else.
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait_for(guard, std::chrono::milliseconds(pauseMs_), [this] { return stopping_; });
    }
    Zu::Thread::stop();
}

}  // namespace maintenance
