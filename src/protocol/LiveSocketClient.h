#pragma once

#include <cstdint>
#include <vector>

#include "media/CDataHdr.h"
#include "protocol/SecondarySocketClient.h"

// The live connection (the recorder's port + 1): after the login it receives
// frame messages (type 26) and hands each on as a frame header and payload.
// Any other type ends it.
class LiveSocketClient : public SecondarySocketClient {
  public:
    LiveSocketClient();
    ~LiveSocketClient() override;

  protected:
    bool dispatch(const protocol::MessageHeader& header) override;

    // A frame with a payload (frames without one are dropped). The header has
    // the channel (0-based), frame type, resolution, frame-rate code (`ips`),
    // codec, event bits, capture time, time-zone value and size; the payload
    // (video, with audio appended when the type has bit 0x10) is the
    // connection's own buffer, valid only during the call; the frame path may
    // write into it (the coding-5 parameter sets). Connection thread.
    virtual void onLiveFrame(const CDataHdr& /*header*/, uint8_t* /*payload*/, size_t /*size*/) {}

  private:
    std::vector<uint8_t> payload_;  // one 720 x 576 picture; connection thread
};
