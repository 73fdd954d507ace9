#include "protocol/MessageReceiver.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "protocol/MessageTypes.h"

namespace protocol {

void MessageReceiver::noteResult(int n, size_t size) {
    if (n >= 0 && size_t(n) == size) {
        lastFailure_ = Failure::None;
    } else if (n == -2) {
        lastFailure_ = Failure::TimedOut;
    } else if (n == -1) {
        lastFailure_ = Failure::Error;
    } else {
        lastFailure_ = Failure::Closed;  // -3, or fewer bytes before the close
    }
}

HeaderResult MessageReceiver::receiveHeader(MessageHeader& header) {
    uint8_t bytes[kHeaderSize] = {};
    header = MessageHeader();
    int n = socket_.recvPacket(bytes, kHeaderSize);
    noteResult(n, kHeaderSize);
    if (n == -2 && socket_.lostBytes() == 0) lastFailure_ = Failure::None;  // silence
    if (n == int(kHeaderSize)) {
        header.type = bytes[0];
        header.status = bytes[1];
        return HeaderResult::Received;
    }
    if (n == -2) {
        unsigned lost = socket_.lostBytes();
        if (lost == 0) return HeaderResult::Silent;
        printf("%s::run lost %u byte(s) of a message header; ending the connection\n", owner_,
               lost);
    }
    return HeaderResult::Ended;
}

bool MessageReceiver::receive(void* buffer, size_t size) {
    if (size == 0) return true;
    if (size > size_t(INT_MAX)) return false;
    int n = socket_.recvPacket(buffer, unsigned(size));
    noteResult(n, size);
    if (n == int(size)) return true;
    if (n == -2)
        printf("%s::run a message part did not arrive within the limit (%u of %zu bytes)\n", owner_,
               socket_.lostBytes(), size);
    return false;
}

bool MessageReceiver::fits(uint8_t type, uint64_t declared, uint64_t capacity) const {
    if (declared <= capacity) return true;
    printf("%s::run type:%d length:%llu exceeds the capacity %llu; ending the connection\n", owner_,
           int(type), static_cast<unsigned long long>(declared),
           static_cast<unsigned long long>(capacity));
    return false;
}

bool MessageReceiver::receiveVariable(uint8_t type, void* buffer, uint64_t declared,
                                      uint64_t capacity) {
    // Must come before the read: it protects the buffer, and it sees the full 64-bit length before
    // that is narrowed to `size_t`.
    if (!fits(type, declared, capacity)) return false;
    return receive(buffer, size_t(declared));
}

std::optional<Zu::ByteReader> MessageReceiver::receiveFixed(size_t size) {
    if (size > fixed_.size() || !receive(fixed_.data(), size)) return std::nullopt;
    return Zu::ByteReader(fixed_.data(), size);
}

std::optional<uint32_t> MessageReceiver::receiveSized(uint8_t type, void* buffer,
                                                      uint64_t capacity) {
    auto r = receiveFixed(kLengthBody);
    if (!r) return std::nullopt;
    uint32_t length = r->u32be();
    if (!receiveVariable(type, buffer, length, capacity)) return std::nullopt;
    return length;
}

std::optional<uint32_t> MessageReceiver::receiveLiveFrame(CDataHdr& header, uint8_t* payload) {
    auto r = receiveFixed(kLiveFrameBody);
    if (!r) return std::nullopt;
    uint32_t length = 0;
    readLiveFrameHeader(*r, header, length);
    if (!receiveVariable(type::kLiveFrame, payload, length, kLiveFrameCapacity))
        return std::nullopt;
    return length;
}

std::optional<EventNotice> MessageReceiver::receiveEventNotice(const MessageHeader& header) {
    auto fixed = receiveRecord(kEventNoticeBody, &readEventNoticeFixed);
    if (!fixed) return std::nullopt;
    // The sum of the two lengths is checked in 64 bits.
    const uint64_t total = uint64_t(fixed->textLength) + fixed->extraLength;
    if (!fits(header.type, total, kEventNoticeCapacity)) return std::nullopt;
    EventNotice notice = eventNoticeFrom(header.status, *fixed);
    std::string text(fixed->textLength, '\0');
    notice.extra.resize(fixed->extraLength);
    // The text precedes the second part on the wire, and `||` keeps the second read from starting
    // when the first has failed.
    if (!receive(text.data(), text.size()) || !receive(notice.extra.data(), notice.extra.size()))
        return std::nullopt;
    // Five received bytes "AB", NUL, "CD" become the text "AB"; without a NUL the whole length is
    // kept.
    notice.text.assign(text.c_str(), strnlen(text.c_str(), text.size()));
    return notice;
}

}  // namespace protocol
