#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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

    // The fixed part of a message (at most kFixedCapacity bytes) and a bounded
    // reader over exactly those bytes, valid until the next receive; empty when
    // they did not all arrive.
    std::optional<Zu::ByteReader> receiveFixed(size_t size);
    // A 32-bit length followed by that many bytes into `buffer` (which holds
    // `capacity`): the length, or empty when it exceeds `capacity` or the bytes
    // did not all arrive.
    std::optional<uint32_t> receiveSized(uint8_t type, void* buffer, uint64_t capacity);

    // A fixed part of `size` bytes read into a record by `read`; empty when
    // the bytes did not all arrive.
    template <class Record>
    std::optional<Record> receiveRecord(size_t size, bool (*read)(Zu::ByteReader&, Record&)) {
        auto r = receiveFixed(size);
        if (!r) return std::nullopt;
        Record out;
        read(*r, out);
        return out;
    }

    // A live frame (type 26): its frame header, then the payload into
    // `payload` (which holds kLiveFrameCapacity bytes). The payload length, or
    // empty when the frame did not arrive whole or is longer than that.
    std::optional<uint32_t> receiveLiveFrame(CDataHdr& header, uint8_t* payload);
    // An event notice (type 82): its fixed part, then the text and the second
    // part, together at most kEventNoticeCapacity bytes and kept apart; the
    // text ends at its first NUL. Empty when it did not arrive whole.
    std::optional<EventNotice> receiveEventNotice(const MessageHeader& header);

    static constexpr size_t kFixedCapacity = 64;

    // Why the last header or part did not arrive (None after one that did).
    enum class Failure {
        None,
        Closed,    // the peer closed the connection
        TimedOut,  // the part stopped short of the wait limit
        Error,     // a socket error
    };
    Failure lastFailure() const { return lastFailure_; }

  private:
    void noteResult(int n, size_t size);

    Zu::TcpSocket& socket_;
    const char* owner_;
    std::array<uint8_t, kFixedCapacity> fixed_{};
    Failure lastFailure_ = Failure::None;
};

}  // namespace protocol
