#pragma once

#include "playback/PlaybackPorts.h"

class ServerSession;

namespace playback {

// The playback control's requests on a server session's command connection.
// Each returns false when there is no command connection. The session's
// owner stops the control (stopPlayback) before it disconnects the session:
// the tick's data requests use the command connection.
class SessionSearchRequests : public SearchRequests {
  public:
    explicit SessionSearchRequests(ServerSession& session) : session_(session) {}

    bool sendSearchStop() override;
    bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) override;
    bool sendSearchDataRequest(uint8_t direction) override;
    bool sendSearchSpeed(uint8_t kind) override;

  private:
    ServerSession& session_;
};

}  // namespace playback
