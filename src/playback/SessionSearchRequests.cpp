#include "playback/SessionSearchRequests.h"

#include "protocol/ServerSession.h"

namespace playback {

bool SessionSearchRequests::sendSearchStop() {
    SocketClient* c = session_.command();
    return c && c->sendSearchStop();
}

bool SessionSearchRequests::sendSearchStart(uint8_t kind, const Zu::DateTime& position,
                                            bool backward) {
    SocketClient* c = session_.command();
    return c && c->sendSearchStart(kind, position, backward);
}

bool SessionSearchRequests::sendSearchDataRequest(uint8_t direction) {
    SocketClient* c = session_.command();
    return c && c->sendSearchDataRequest(direction);
}

bool SessionSearchRequests::sendSearchSpeed(uint8_t kind) {
    SocketClient* c = session_.command();
    return c && c->sendSearchSpeed(kind);
}

}  // namespace playback
