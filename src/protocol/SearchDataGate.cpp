#include "protocol/SearchDataGate.h"

#include "foundation/ScopedLock.h"

namespace protocol {

bool SearchDataGate::admit(const Request& request, int64_t nowMs) {
    Zu::ScopedLock<std::mutex> guard(lock_);
    if (!outstanding_.empty() && nowMs - lastProgressMs_ >= kAnswerLimitMs) {
        // No answer for a long time: the recorder has dropped them.
        outstanding_.clear();
    }
    if (int(outstanding_.size()) >= kMaxOutstanding) {
        waiting_ = request;
        return false;
    }
    if (outstanding_.empty()) lastProgressMs_ = nowMs;
    outstanding_.push_back({request.answers < 1 ? 1 : request.answers});
    return true;
}

void SearchDataGate::sendFailed() {
    Zu::ScopedLock<std::mutex> guard(lock_);
    if (!outstanding_.empty()) outstanding_.pop_back();
}

std::optional<SearchDataGate::Request> SearchDataGate::answered(uint8_t status, int64_t nowMs) {
    Zu::ScopedLock<std::mutex> guard(lock_);
    lastProgressMs_ = nowMs;
    if (!outstanding_.empty()) {
        Outstanding& front = outstanding_.front();
        if ((status == 0 || status == 1) && --front.remaining > 0) return std::nullopt;
        outstanding_.pop_front();
    }
    if (!waiting_ || int(outstanding_.size()) >= kMaxOutstanding) return std::nullopt;
    const Request next = *waiting_;
    waiting_.reset();
    outstanding_.push_back({next.answers < 1 ? 1 : next.answers});
    return next;
}

void SearchDataGate::reset() {
    Zu::ScopedLock<std::mutex> guard(lock_);
    outstanding_.clear();
    waiting_.reset();
}

int SearchDataGate::outstanding() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return int(outstanding_.size());
}

bool SearchDataGate::hasWaiting() const {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return waiting_.has_value();
}

}  // namespace protocol
