/*
 * Receives live frames into one buffer that is reused for each frame, and hands them to
 * `onLiveFrame`.
 */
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
    CDataHdr frame;
    auto length = receiver().receiveLiveFrame(frame, payload_.data());
    if (!length) return false;
    // `receiveLiveFrame` does not see the message header, so its status byte is put into the frame
    // here, before the hook runs.
    frame.setIps(header.status);
    if (*length != 0) onLiveFrame(frame, payload_.data(), *length);
    return true;
}
