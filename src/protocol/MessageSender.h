#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/ScopedLock.h"
#include "foundation/TcpSocket.h"

namespace protocol {

// The sending half of a connection: one send lock per connection, held for a
// whole message, so that messages written from several threads (the user
// interface, the playback timer, the connection's own handlers) never
// interleave on the wire.
//
// Any thread.
class MessageSender {
  public:
    explicit MessageSender(Zu::TcpSocket& socket) : socket_(socket) {}

    // Writes one whole message under the send lock; true when all of it was written.
    bool send(const std::vector<uint8_t>& message);
    bool send(const void* data, size_t size);

    enum class TryResult { kSent, kBusy, kFailed };
    // As send, but only when the send lock is free at once; kBusy (nothing
    // written) while another message goes out, so that a caller holding a
    // lock that senders take never waits for them.
    TryResult trySend(const std::vector<uint8_t>& message);

    // Holds the send lock for as long as it lives, for a message sent in
    // several pieces (the firmware stream holds it from its announcement to its
    // last raw byte). Nothing else is written meanwhile; other senders wait.
    class Guard {
      public:
        explicit Guard(MessageSender& sender) : sender_(sender), lock_(sender.lock_) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        // Writes raw bytes; true when all were written.
        bool send(const void* data, size_t size) { return sender_.sendLocked(data, size); }
        bool send(const std::vector<uint8_t>& bytes) { return send(bytes.data(), bytes.size()); }

      private:
        MessageSender& sender_;
        Zu::ScopedLock<std::mutex> lock_;
    };

  private:
    bool sendLocked(const void* data, size_t size);

    Zu::TcpSocket& socket_;
    std::mutex lock_;  // the send lock: held for one whole message
};

}  // namespace protocol
