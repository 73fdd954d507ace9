/*
 * Sends whole messages, one at a time, on a socket that several threads may share. Both ways in
 * take `lock_` and end in `sendLocked`, which relies on its caller holding it.
 */
#include "protocol/MessageSender.h"

#include <climits>

namespace protocol {

bool MessageSender::send(const std::vector<uint8_t>& message) {
    return send(message.data(), message.size());
}

bool MessageSender::send(const void* data, size_t size) {
    Zu::ScopedLock<std::mutex> guard(lock_);
    return sendLocked(data, size);
}

MessageSender::TryResult MessageSender::trySend(const std::vector<uint8_t>& message) {
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    // Busy means that nothing was sent. Only the wait for the lock is avoided; once it is held,
    // the send itself runs as in `send`.
    if (!guard.owns_lock()) return TryResult::kBusy;
    return sendLocked(message.data(), message.size()) ? TryResult::kSent : TryResult::kFailed;
}

bool MessageSender::sendLocked(const void* data, size_t size) {
    if (size > size_t(INT_MAX)) return false;
    return socket_.sendPacket(data, unsigned(size)) == int(size);
}

}  // namespace protocol
