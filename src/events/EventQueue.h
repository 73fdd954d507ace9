#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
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
// No post ever waits for another thread. The queue is a ring of kCapacity
// slots: a post takes the next ticket (one atomic add) and swaps its record
// into the ticket's slot (one atomic exchange); what it swaps out is a record
// kCapacity tickets older, the one the full queue drops. A connection thread
// that is descheduled in the middle of a post therefore delays no one: the
// others go on, and the consumer takes what is ready and picks the rest up on
// its next turn.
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
        // How long posts spent placing their records (taking a ticket,
        // swapping into the slot, freeing what dropped out), in nanoseconds:
        // the longest, and how many took [2^k, 2^(k+1)) for each k. No post
        // waits for another thread; what shows here is the post's own time,
        // and the time its thread was descheduled in between.
        int64_t longestWaitNs = 0;
        std::array<uint64_t, 40> waitHistogram{};
    };

    EventQueue();
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Any thread. Queues the notice unless the list is not receiving or the
    // server name is empty; true when queued.
    bool post(const std::string& serverName, NoticePath path, const protocol::EventNotice& notice);
    bool post(const std::string& serverName, ServerSession::Link from,
              const protocol::EventNotice& notice) {
        return post(serverName, noticePath(from), notice);
    }
    bool post(QueuedEvent event);

    // The consumer's thread: moves the queued notices, oldest first, to the
    // end of `out`; returns how many. A post still under way is taken on the
    // next call.
    size_t takeAll(std::vector<QueuedEvent>& out);

    // "Start" and "Stop": while not receiving nothing is queued.
    void setReceiving(bool receiving) { receiving_.store(receiving); }
    bool isReceiving() const { return receiving_.load(); }

    // Notices queued or being queued (a moment's view).
    size_t size() const;
    // The consumer's thread: drops what is queued.
    void clear();
    Stats stats() const;
    void resetStats();

  private:
    struct Node {
        QueuedEvent event;
        uint64_t ticket = 0;
    };

    void drop(Node* node);
    void place(std::atomic<Node*>& slot, Node* node);

    std::atomic<bool> receiving_{false};
    std::atomic<uint64_t> tail_{0};  // the next ticket
    // Each slot holds the newest record of the tickets that map to it, or
    // nothing once the consumer took it.
    std::array<std::atomic<Node*>, kCapacity> slots_{};
    std::atomic<uint64_t> head_{0};  // written by the consumer only: its next ticket

    std::atomic<uint64_t> posted_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> ignored_{0};
    std::atomic<int64_t> longestWaitNs_{0};
    std::array<std::atomic<uint64_t>, 40> waitHistogram_{};
};

}  // namespace events
