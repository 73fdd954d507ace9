#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/TcpSocket.h"
#include "protocol/Messages.h"

namespace protocol {

enum class HeaderResult {
    Received,  // a whole header
    Silent,    // the time limit passed before any byte of a header arrived; the socket is open
    Ended,     // the peer closed, an error, or the limit ran out after part of a header
};

// The receiving half of a connection's framing: headers, fixed parts and
// variable parts read with exact lengths from the connection's socket. A part
// that does not arrive whole ends the connection: once a time limit has
// dropped bytes of a message, the stream cannot be followed any more.
//
// Used only by the connection's own thread.
class MessageReceiver {
  public:
    // `owner` names the connection class in diagnostic lines.
    MessageReceiver(Zu::TcpSocket& socket, const char* owner) : socket_(socket), owner_(owner) {}

    HeaderResult receiveHeader(MessageHeader& header);
    // Exactly `size` bytes; false when fewer arrived for any reason.
    bool receive(void* buffer, size_t size);
    // A variable part of `declared` bytes for message `type`. False, without
    // reading, when `declared` exceeds `capacity` (the buffer holds at least
    // `capacity` bytes), and false when fewer bytes arrived.
    bool receiveVariable(uint8_t type, void* buffer, uint64_t declared, uint64_t capacity);
    // True when `declared` fits `capacity`; prints the diagnostic line otherwise.
    bool fits(uint8_t type, uint64_t declared, uint64_t capacity) const;

  private:
    Zu::TcpSocket& socket_;
    const char* owner_;
};

}  // namespace protocol
