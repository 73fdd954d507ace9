#include "playback/ClientSearchRequests.h"

#include "protocol/SocketClient.h"

namespace playback {

bool ClientSearchRequests::sendSearchStop() {
    return client_.sendSearchStop();
}

bool ClientSearchRequests::sendSearchStart(uint8_t kind, const Zu::DateTime& position,
                                           bool backward) {
    return client_.sendSearchStart(kind, position, backward);
}

bool ClientSearchRequests::sendSearchDataRequest(uint8_t direction) {
    return client_.sendSearchDataRequest(direction);
}

bool ClientSearchRequests::sendSearchDataRequest(uint8_t direction, uint8_t channel) {
    return client_.sendSearchDataRequest(direction, channel);
}

bool ClientSearchRequests::sendSearchSpeed(uint8_t kind) {
    return client_.sendSearchSpeed(kind);
}

}  // namespace playback
