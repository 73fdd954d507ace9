#include "events/EventQueue.h"

#include <utility>

#include "foundation/ScopedLock.h"

namespace events {

NoticePath noticePath(ServerSession::Link from) {
    return from == ServerSession::Link::Command ? NoticePath::Command : NoticePath::Event;
}

EventQueue::EventQueue() : ring_(kCapacity), spare_(kCapacity) {}

bool EventQueue::post(const std::string& serverName, NoticePath path,
                      const protocol::EventNotice& notice) {
    if (!receiving_.load() || serverName.empty()) {
        ignored_.fetch_add(1);
        return false;
    }
    QueuedEvent event;
    event.record.serverName = serverName;
    event.record.klass = notice.eventClass;
    event.record.code = notice.code;
    event.record.time = notice.time;
    event.record.value = notice.value;
    event.record.text = notice.text;
    event.path = path;
    return post(std::move(event));
}

bool EventQueue::post(QueuedEvent event) {
    if (!receiving_.load() || event.record.serverName.empty()) {
        ignored_.fetch_add(1);
        return false;
    }
    const auto before = std::chrono::steady_clock::now();
    if (event.arrived == std::chrono::steady_clock::time_point{}) event.arrived = before;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - before)
                                   .count();
        if (waited > stats_.longestWaitNs) stats_.longestWaitNs = waited;
        // The record taken out of the slot (the dropped oldest, or an emptied
        // one) leaves with `event` and is destroyed after the lock.
        if (size_ == kCapacity) {
            std::swap(ring_[head_], event);
            head_ = (head_ + 1) % kCapacity;
            ++stats_.dropped;
        } else {
            std::swap(ring_[(head_ + size_) % kCapacity], event);
            ++size_;
        }
        ++stats_.posted;
    }
    return true;
}

size_t EventQueue::takeAll(std::vector<QueuedEvent>& out) {
    size_t head = 0, count = 0;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        if (size_ == 0) return 0;
        ring_.swap(spare_);
        head = head_;
        count = size_;
        head_ = 0;
        size_ = 0;
    }
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i) {
        QueuedEvent& slot = spare_[(head + i) % kCapacity];
        out.push_back(std::move(slot));
        slot = QueuedEvent{};
    }
    return count;
}

size_t EventQueue::size() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return size_;
}

void EventQueue::clear() {
    std::vector<QueuedEvent> dropped;
    takeAll(dropped);
}

EventQueue::Stats EventQueue::stats() const {
    Stats s;
    {
        Zu::ScopedLock<std::mutex> guard(lock_);
        s = stats_;
    }
    s.ignored = ignored_.load();
    return s;
}

void EventQueue::resetStats() {
    Zu::ScopedLock<std::mutex> guard(lock_);
    stats_ = Stats{};
    ignored_.store(0);
}

}  // namespace events
