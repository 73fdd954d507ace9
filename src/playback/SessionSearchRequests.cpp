/*
 * Passes each search request on to the session's command connection, taking a fresh lease for the
 * one call and keeping nothing between calls.
 */
#include "playback/SessionSearchRequests.h"

#include "protocol/ServerSession.h"

namespace playback {

bool SessionSearchRequests::sendSearchStop() {
    const ServerSession::CommandLease c = session_.leaseCommand();
    // The test comes first so that an empty lease is never used and the call gives false. The
    // lease is a local, so it lives until the send has returned its result.
    return c && c->sendSearchStop();
}

bool SessionSearchRequests::sendSearchStart(uint8_t kind, const Zu::DateTime& position,
                                            bool backward) {
    const ServerSession::CommandLease c = session_.leaseCommand();
    return c && c->sendSearchStart(kind, position, backward);
}

bool SessionSearchRequests::sendSearchDataRequest(uint8_t direction) {
    const ServerSession::CommandLease c = session_.leaseCommand();
    return c && c->sendSearchDataRequest(direction);
}

bool SessionSearchRequests::sendSearchDataRequest(uint8_t direction, uint8_t channel) {
    const ServerSession::CommandLease c = session_.leaseCommand();
    return c && c->sendSearchDataRequest(direction, channel);
}

bool SessionSearchRequests::sendSearchSpeed(uint8_t kind) {
    const ServerSession::CommandLease c = session_.leaseCommand();
    return c && c->sendSearchSpeed(kind);
}

}  // namespace playback
