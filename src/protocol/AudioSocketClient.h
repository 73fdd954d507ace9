#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "protocol/SecondarySocketClient.h"

// The audio connection (the recorder's port + 2): after the login it receives
// audio messages (type 28). The sound the client plays travels inside the live
// video payloads; these blocks are read and handed to a hook that does nothing
// by default. Any other type ends the connection.
class AudioSocketClient : public SecondarySocketClient {
  public:
    // The fixed part of an audio message: a byte and four 32-bit values, the
    // last being the length of the audio that follows.
    struct AudioHeader {
        uint8_t status = 0;
        uint8_t value = 0;
        std::array<uint32_t, 3> fields{};
        uint32_t length = 0;
    };

    AudioSocketClient();
    ~AudioSocketClient() override;

  protected:
    bool dispatch(const protocol::MessageHeader& header) override;

    // One audio block with data (empty blocks are read and dropped); `data` is
    // valid only during the call. Connection thread.
    virtual void onAudioData(const AudioHeader& /*header*/, const uint8_t* /*data*/,
                             size_t /*size*/) {}

  private:
    std::vector<uint8_t> data_;  // 102 400 bytes; connection thread
};
