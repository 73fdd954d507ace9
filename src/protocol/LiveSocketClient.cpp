#include "protocol/LiveSocketClient.h"

#include "protocol/MessageTypes.h"

LiveSocketClient::LiveSocketClient()
    : SecondarySocketClient("LiveSocketClient"), payload_(protocol::kLiveFrameCapacity, 0) {}

LiveSocketClient::~LiveSocketClient() {
    stop();
    wait();
}

// Connection thread.
bool LiveSocketClient::dispatch(const protocol::MessageHeader& header) {
    if (header.type != protocol::type::kLiveFrame) {
        return unexpectedType(header);
    }
    auto r = receiver().receiveFixed(protocol::kLiveFrameBody);
    if (!r) return false;
    CDataHdr frame;
    uint32_t length = 0;
    protocol::readLiveFrameHeader(*r, frame, length);
    frame.setIps(header.status);
    if (!receiver().receiveVariable(header.type, payload_.data(), length,
                                    protocol::kLiveFrameCapacity))
        return false;
    if (length != 0) onLiveFrame(frame, payload_.data(), length);
    return true;
}
