/*
 * Keeps a mutex-guarded queue of shared GOPs for each channel, filled by push and emptied by pop
 * or clear. A channel outside 0..15 is turned away before the lock is taken. Counts and the result
 * of front are snapshots: another thread may change the queue once the call returns.
 */
#include "media/CReadQueue.h"

#include <cstdio>

#include "foundation/ScopedLock.h"

CReadQueue::~CReadQueue() {
    clear();
}

// Takes ownership in each case: a GOP that has no queue is freed when the parameter goes out of
// scope.
int CReadQueue::push(std::unique_ptr<CGop> gop) {
    if (!gop) return 0;
    int ch = gop->header().ch();
    if (!validChannel(ch)) {
        printf("CReadQueue::push no queue for ch:%d\n", ch);
        return -1;
    }
    Zu::ScopedLock<std::mutex> guard(lock_);
    queues_[ch].push_back(std::move(gop));
    return 0;
}

std::shared_ptr<CGop> CReadQueue::pop(int channel) {
    if (!validChannel(channel)) return nullptr;
    Zu::ScopedLock<std::mutex> guard(lock_);
    auto& q = queues_[channel];
    if (q.empty()) return nullptr;
    std::shared_ptr<CGop> gop = std::move(q.front());
    q.pop_front();
    return gop;
}

std::shared_ptr<CGop> CReadQueue::front(int channel) const {
    if (!validChannel(channel)) return nullptr;
    Zu::ScopedLock<std::mutex> guard(lock_);
    const auto& q = queues_[channel];
    return q.empty() ? nullptr : q.front();
}

int CReadQueue::count(int channel) const {
    if (!validChannel(channel)) return 0;
    Zu::ScopedLock<std::mutex> guard(lock_);
    return int(queues_[channel].size());
}

// One lock spans the whole sum, so the total matches a single moment.
int CReadQueue::total() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    size_t n = 0;
    for (const auto& q : queues_)
        n += q.size();
    return int(n);
}

void CReadQueue::clear() {
    // The GOPs are let go after the lock is released: one that a holder still
    // uses lives on with it, the others are freed outside the lock.
    std::deque<std::shared_ptr<CGop>> dropped[kChannels];
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        for (int ch = 0; ch < kChannels; ++ch)
            dropped[ch].swap(queues_[ch]);
    }
}
