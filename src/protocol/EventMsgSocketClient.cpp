/*
 * Receives event notices and alarm states and passes them to the hooks on the connection thread.
 * Emergency calls are recognised inside event notices with the help of `context_`, which other
 * threads may replace at any time, so it is reached only under `contextLock_`.
 */
#include "protocol/EventMsgSocketClient.h"

#include "foundation/ScopedLock.h"
#include "protocol/MessageTypes.h"

namespace type = protocol::type;

EventMsgSocketClient::EventMsgSocketClient() : SecondarySocketClient("EventMsgSocketClient") {}

EventMsgSocketClient::~EventMsgSocketClient() {
    stop();
    wait();
}

void EventMsgSocketClient::setEmergencyContext(const protocol::EmergencyContext& context) {
    Zu::ScopedLock<std::mutex> guard(contextLock_);
    context_ = context;
}

protocol::EmergencyContext EventMsgSocketClient::emergencyContext() const {
    Zu::ScopedLock<std::mutex> guard(contextLock_);
    // The copy is made while the lock is held, so a notice is parsed against one consistent
    // context even if a new one is set meanwhile.
    return context_;
}

// Connection thread.
bool EventMsgSocketClient::dispatch(const protocol::MessageHeader& header) {
    switch (header.type) {
        case type::kEventNotice:
            return handleEventNotice(header);
        case type::kAlarmInState: {
            auto state =
                receiver().receiveRecord(protocol::kAlarmInStateBody, &protocol::readAlarmInState);
            if (state) onAlarmInState(*state);
            return state.has_value();
        }
        case type::kAlarmOutState: {
            auto state = receiver().receiveRecord(protocol::kAlarmOutStateBody,
                                                  &protocol::readAlarmOutState);
            if (state) onAlarmOutState(*state);
            return state.has_value();
        }
        default:
            return unexpectedType(header);
    }
}

bool EventMsgSocketClient::handleEventNotice(const protocol::MessageHeader& header) {
    auto received = receiver().receiveEventNotice(header);
    if (!received) return false;
    const protocol::EventNotice& notice = *received;
    onEventNotice(notice);

    // The class is tested here because `parseEmergencyCall` is given only the code and the text. A
    // text it cannot read just skips the second hook; the notice was received whole, so the
    // connection goes on.
    if (notice.eventClass == 1) {
        std::optional<protocol::EmergencyCall> call =
            protocol::parseEmergencyCall(notice.code, notice.text, emergencyContext());
        if (call) onEmergencyCall(notice, *call);
    }
    return true;
}
