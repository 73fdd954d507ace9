#include "events/EventQueue.h"

#include <utility>

namespace events {

NoticePath noticePath(ServerSession::Link from) {
    return from == ServerSession::Link::Command ? NoticePath::Command : NoticePath::Event;
}

EventQueue::EventQueue() {
    for (auto& slot : slots_)
        slot.store(nullptr);
}

EventQueue::~EventQueue() {
    for (auto& slot : slots_)
        delete slot.exchange(nullptr);
}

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

void EventQueue::drop(Node* node) {
    dropped_.fetch_add(1);
    delete node;
}

// Puts `node` into its slot, which keeps the newer of two records; the older
// one is dropped. A newer record is already there only when the post was
// overtaken by a whole lap of others: that one goes back, and what comes out
// then is `node` (or one newer still, whose post dropped `node`).
// Once a record is in its slot the consumer may take and free it at any time:
// its ticket is read before.
void EventQueue::place(std::atomic<Node*>& slot, Node* node) {
    Node* carry = node;
    for (;;) {
        const uint64_t ticket = carry->ticket;
        Node* old = slot.exchange(carry, std::memory_order_acq_rel);
        if (!old) return;
        if (old->ticket < ticket) {
            drop(old);
            return;
        }
        carry = old;
    }
}

// Any thread.
bool EventQueue::post(QueuedEvent event) {
    if (!receiving_.load() || event.record.serverName.empty()) {
        ignored_.fetch_add(1);
        return false;
    }
    if (event.arrived == std::chrono::steady_clock::time_point{})
        event.arrived = std::chrono::steady_clock::now();
    Node* node = new Node{std::move(event), 0};
    const auto before = std::chrono::steady_clock::now();
    node->ticket = tail_.fetch_add(1, std::memory_order_acq_rel);
    place(slots_[node->ticket % kCapacity], node);
    const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - before)
                               .count();
    int64_t longest = longestWaitNs_.load(std::memory_order_relaxed);
    while (waited > longest && !longestWaitNs_.compare_exchange_weak(longest, waited)) {
    }
    size_t bucket = 0;
    while (bucket + 1 < waitHistogram_.size() && (uint64_t(waited) >> (bucket + 1)) != 0)
        ++bucket;
    waitHistogram_[bucket].fetch_add(1, std::memory_order_relaxed);
    posted_.fetch_add(1);
    return true;
}

// The consumer's thread.
size_t EventQueue::takeAll(std::vector<QueuedEvent>& out) {
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    uint64_t ticket = head_.load(std::memory_order_relaxed);
    // Tickets more than a lap behind were overwritten (or will be).
    if (tail - ticket > kCapacity) ticket = tail - kCapacity;
    size_t taken = 0;
    for (; ticket < tail; ++ticket) {
        std::atomic<Node*>& slot = slots_[ticket % kCapacity];
        Node* node = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (!node) break;  // its post is under way: next time
        if (node->ticket == ticket) {
            out.push_back(std::move(node->event));
            delete node;
            ++taken;
            continue;
        }
        if (node->ticket < ticket) {
            // A lap older, left there while this ticket's post is under way.
            drop(node);
            break;
        }
        // A lap newer: this ticket's record was dropped (or will be, when its
        // late post finds this one there). The newer one goes back.
        place(slot, node);
    }
    head_.store(ticket, std::memory_order_relaxed);
    return taken;
}

size_t EventQueue::size() const {
    const uint64_t tail = tail_.load();
    const uint64_t head = head_.load();
    return tail > head ? size_t(std::min<uint64_t>(tail - head, kCapacity)) : 0;
}

void EventQueue::clear() {
    std::vector<QueuedEvent> dropped;
    takeAll(dropped);
}

EventQueue::Stats EventQueue::stats() const {
    Stats s;
    s.posted = posted_.load();
    s.dropped = dropped_.load();
    s.ignored = ignored_.load();
    s.longestWaitNs = longestWaitNs_.load();
    for (size_t i = 0; i < waitHistogram_.size(); ++i)
        s.waitHistogram[i] = waitHistogram_[i].load();
    return s;
}

void EventQueue::resetStats() {
    posted_.store(0);
    dropped_.store(0);
    ignored_.store(0);
    longestWaitNs_.store(0);
    for (auto& bucket : waitHistogram_)
        bucket.store(0);
}

}  // namespace events
