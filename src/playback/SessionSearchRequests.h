#pragma once

#include "playback/PlaybackPorts.h"

class ServerSession;

namespace playback {

// The playback control's requests on a server session's command connection.
// Each returns false when there is no command connection. Each send holds a
// lease on the connection, so a disconnect on another thread (a recorder
// ended after its upgrade) cannot delete it under the tick's request; the
// session's owner still stops the control (stopPlayback) when it disconnects
// the session, so that no more requests go out.
class SessionSearchRequests : public SearchRequests {
  public:
    explicit SessionSearchRequests(ServerSession& session) : session_(session) {}

    bool sendSearchStop() override;
    bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) override;
    bool sendSearchDataRequest(uint8_t direction) override;
    bool sendSearchDataRequest(uint8_t direction, uint8_t channel) override;
    bool sendSearchSpeed(uint8_t kind) override;

  private:
    ServerSession& session_;
};

}  // namespace playback
