#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "events/EventText.h"
#include "protocol/Messages.h"
#include "protocol/ServerSession.h"

namespace events {

// The connection a notice came on: recorders send camera events on the command
// connection (after the event report start) and on the event connection.
enum class NoticePath { Command, Event };

NoticePath noticePath(ServerSession::Link from);

// One notice waiting for the event list, stamped when it was posted.
struct QueuedEvent {
    EventRecord record;
    NoticePath path = NoticePath::Event;
    std::chrono::steady_clock::time_point arrived{};
};

// The event list's queue: connection threads post notices, the user-interface
// thread takes them all at once. It holds at most kCapacity notices; a post to
// a full queue drops the oldest one.
//
// A producer holds the lock only to swap one prepared record into its slot: it
// never waits for the consumer to work through a batch, and what it replaces
// is destroyed after the lock is left. takeAll swaps the whole ring for the
// consumer's spare one, so the consumer holds the lock just as briefly.
//
// Threads: post from any thread (the connection threads); takeAll and clear
// from one consumer thread (the user-interface thread); the rest from any.
class EventQueue {
  public:
    static constexpr size_t kCapacity = 1000;

    struct Stats {
        uint64_t posted = 0;   // notices queued
        uint64_t dropped = 0;  // oldest notices pushed out by a full queue
        uint64_t ignored = 0;  // posts while not receiving or without a server name
        // The longest time a post waited to enter the lock, in nanoseconds.
        int64_t longestWaitNs = 0;
    };

    EventQueue();

    // Any thread. Queues the notice unless the list is not receiving or the
    // server name is empty; true when queued.
    bool post(const std::string& serverName, NoticePath path, const protocol::EventNotice& notice);
    bool post(const std::string& serverName, ServerSession::Link from,
              const protocol::EventNotice& notice) {
        return post(serverName, noticePath(from), notice);
    }
    bool post(QueuedEvent event);

    // The consumer's thread: moves every queued notice, oldest first, to the
    // end of `out`; returns how many.
    size_t takeAll(std::vector<QueuedEvent>& out);

    // "Start" and "Stop": while not receiving nothing is queued.
    void setReceiving(bool receiving) { receiving_.store(receiving); }
    bool isReceiving() const { return receiving_.load(); }

    size_t size() const;
    // The consumer's thread: drops what is queued.
    void clear();
    Stats stats() const;
    void resetStats();

  private:
    std::atomic<bool> receiving_{false};

    mutable std::mutex lock_;
    std::vector<QueuedEvent> ring_;  // guarded by lock_; kCapacity slots
    size_t head_ = 0;                // guarded by lock_: slot of the oldest notice
    size_t size_ = 0;                // guarded by lock_
    Stats stats_;                    // guarded by lock_ (ignored: atomic below)
    std::atomic<uint64_t> ignored_{0};

    // Owned by the consumer's thread between takeAll calls; swapped with ring_
    // under lock_.
    std::vector<QueuedEvent> spare_;
};

}  // namespace events
