#pragma once

#include "playback/PlaybackPorts.h"

class SocketClient;

namespace playback {

// The playback control's requests on one command connection the caller owns
// (an archive connection of its own, for an instant replay), which lives
// longer than the control. Any thread.
class ClientSearchRequests : public SearchRequests {
  public:
    explicit ClientSearchRequests(SocketClient& client) : client_(client) {}

    bool sendSearchStop() override;
    bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) override;
    bool sendSearchDataRequest(uint8_t direction) override;
    bool sendSearchDataRequest(uint8_t direction, uint8_t channel) override;
    bool sendSearchSpeed(uint8_t kind) override;

  private:
    SocketClient& client_;
};

}  // namespace playback
