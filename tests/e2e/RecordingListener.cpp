/*
 * Collects what a session reports through its callbacks, so that a test can look at it from
 * another thread. The callbacks append to lists guarded by one mutex and wake the waiters; the
 * getters return copies taken under the same mutex. Events are also kept as short texts in one
 * list, which shows their order across links.
 */
#include "RecordingListener.h"

#include <algorithm>

namespace e2e {

namespace {

// The first 200 frames are kept and later ones dropped, which bounds the memory of a long live
// stream.
constexpr size_t kFramesKept = 200;

}  // namespace

// Takes lock_ itself, so it must not be called with the lock held: std::mutex cannot be locked
// twice by one thread.
void RecordingListener::add(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
    changed_.notify_all();
}

std::vector<std::string> RecordingListener::events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

bool RecordingListener::saw(const std::string& event) const {
    std::lock_guard<std::mutex> guard(lock_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
}

std::vector<std::string> RecordingListener::reports() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_;
}

std::vector<SeenFrame> RecordingListener::frames() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
}

std::vector<protocol::EventNotice> RecordingListener::notices() const {
    std::lock_guard<std::mutex> guard(lock_);
    return notices_;
}

bool RecordingListener::waitFor(const std::function<bool()>& condition, int ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Called without the lock, so a condition may use saw() or the getters. It is tested
        // before the deadline, so even ms = 0 gets one look.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> guard(lock_);
        // A change can slip in between the test above and this wait, and its wake-up would be
        // missed; the 20 ms cap bounds that delay.
        changed_.wait_for(guard, std::chrono::milliseconds(20));
    }
}

void RecordingListener::onSecondaryConnect(ServerSession::Link link, bool connected) {
    add(std::string("secondaryConnect ") + ServerSession::linkName(link) + " " +
        (connected ? "ok" : "failed"));
    // Runs after add has released the lock, so the hook may call this listener.
    if (afterSecondaryConnect) afterSecondaryConnect(link, connected);
}

void RecordingListener::onEventNotice(ServerSession::Link from,
                                      const protocol::EventNotice& notice) {
    // Both lists change under one lock, so a test that sees the event text will also find its
    // notice.
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(std::string("notice ") + ServerSession::linkName(from) + " " +
                      std::to_string(notice.eventClass) + "/" + std::to_string(notice.code));
    notices_.push_back(notice);
    changed_.notify_all();
}

void RecordingListener::onLiveFrame(ServerSession::Link from, const CDataHdr& header,
                                    uint8_t* payload, size_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.size() >= kFramesKept) return;
    // Copies the payload, so the record does not depend on the caller's buffer.
    frames_.push_back({from, header, std::vector<uint8_t>(payload, payload + size)});
    changed_.notify_all();
}

void RecordingListener::onReport(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back("report " + text);
    reports_.push_back(text);
    changed_.notify_all();
}

}  // namespace e2e
