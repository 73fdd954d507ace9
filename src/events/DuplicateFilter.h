#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "events/EventQueue.h"

namespace events {

// Recorders may send one camera event on both the command and the event
// connection. Both paths are kept, but a notice that repeats, within a second
// of its arrival, one that came on the other path from the same recorder with
// the same class, code, time and text is the same notice and gives no second
// row. Each arrival pairs with at most one from the other path, so two genuine
// notices that happen to be alike (two motion reports of one channel in one
// second on the event connection) are both shown.
//
// The user-interface thread only (the event list's consumer).
class DuplicateFilter {
  public:
    static constexpr std::chrono::milliseconds kWindow{1000};

    // True when `event` repeats an unpaired notice of the other path that
    // arrived at most kWindow before it; that notice is then paired. Otherwise
    // the event is remembered for kWindow and false is returned.
    bool isDuplicate(const QueuedEvent& event);
    void clear();
    size_t remembered() const { return order_.size(); }

  private:
    struct Key {
        std::string server;
        uint16_t klass = 0;
        uint16_t code = 0;
        uint32_t time = 0;
        std::string text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Arrival {
        NoticePath path;
        std::chrono::steady_clock::time_point at;
        uint64_t id;  // matches the entry of order_
    };

    void expire(std::chrono::steady_clock::time_point now);

    // Unpaired arrivals by notice, oldest first.
    std::unordered_map<Key, std::deque<Arrival>, KeyHash> unpaired_;
    // Every remembered arrival in order, for expiry.
    struct Entry {
        Key key;
        std::chrono::steady_clock::time_point at;
        uint64_t id;
    };
    std::deque<Entry> order_;
    uint64_t nextId_ = 0;
};

}  // namespace events
