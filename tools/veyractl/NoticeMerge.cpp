/*
 * Pairs each incoming notice with at most one waiting from the other connection, so two equal
 * notices from one side absorb two from the other.
 */
#include "NoticeMerge.h"

#include <algorithm>

bool NoticeMerge::admit(ServerSession::Link from, const protocol::EventNotice& notice) {
    Key key{notice.eventClass, notice.code, notice.time, notice.value, notice.text, notice.extra};
    const bool command = from == ServerSession::Link::Command;
    std::deque<Key>& mine = command ? fromCommand_ : fromEvent_;
    std::deque<Key>& other = command ? fromEvent_ : fromCommand_;
    auto match = std::find(other.begin(), other.end(), key);
    if (match != other.end()) {
        other.erase(match);
        return false;
    }
    // A full list drops its oldest notice, whose late twin would then be listed too.
    if (mine.size() >= kKept) mine.pop_front();
    mine.push_back(std::move(key));
    return true;
}
