#pragma once

#include <deque>
#include <string>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/ServerSession.h"

// Once event reports are asked for, a recorder may send the same notice on
// the command connection and on the event connection. Each is listed once: a
// notice that equals one the other connection delivered and that has not
// been matched yet is the same notice again. Notices repeated on one
// connection all count. Not thread-safe: the caller serialises.
class NoticeMerge {
  public:
    // True when the notice is to be listed.
    bool admit(ServerSession::Link from, const protocol::EventNotice& notice);

  private:
    struct Key {
        uint16_t eventClass;
        uint16_t code;
        uint32_t time;
        uint32_t value;
        std::string text;
        std::vector<uint8_t> extra;
        bool operator==(const Key&) const = default;
    };
    static constexpr size_t kKept = 1000;

    // Notices listed from each side and not matched by the other yet.
    std::deque<Key> fromCommand_;
    std::deque<Key> fromEvent_;
};
