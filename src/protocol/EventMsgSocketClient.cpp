#include "protocol/EventMsgSocketClient.h"

#include <cstdio>
#include <cstring>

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
    return context_;
}

// Connection thread.
bool EventMsgSocketClient::dispatch(const protocol::MessageHeader& header) {
    switch (header.type) {
        case type::kEventNotice:
            return handleEventNotice(header);
        case type::kAlarmInState: {
            uint8_t body[protocol::kAlarmInStateBody];
            if (!receiver().receive(body, sizeof body)) return false;
            Zu::ByteReader r(body, sizeof body);
            protocol::AlarmInState state;
            protocol::readAlarmInState(r, state);
            onAlarmInState(state);
            return true;
        }
        case type::kAlarmOutState: {
            uint8_t body[protocol::kAlarmOutStateBody];
            if (!receiver().receive(body, sizeof body)) return false;
            Zu::ByteReader r(body, sizeof body);
            protocol::AlarmOutState state;
            protocol::readAlarmOutState(r, state);
            onAlarmOutState(state);
            return true;
        }
        default:
            printf("EventMsgSocketClient::run unexpected message type:%d; ending the connection\n",
                   int(header.type));
            return false;
    }
}

bool EventMsgSocketClient::handleEventNotice(const protocol::MessageHeader& header) {
    uint8_t body[protocol::kEventNoticeBody];
    if (!receiver().receive(body, sizeof body)) return false;
    Zu::ByteReader r(body, sizeof body);
    protocol::EventNoticeFixed fixed;
    protocol::readEventNoticeFixed(r, fixed);
    // The two parts are stored apart; together they hold at most 512 000 bytes.
    const uint64_t total = uint64_t(fixed.textLength) + fixed.extraLength;
    if (!receiver().fits(header.type, total, protocol::kEventNoticeCapacity)) return false;
    std::string text(fixed.textLength, '\0');
    protocol::EventNotice notice;
    notice.extra.resize(fixed.extraLength);
    if (!receiver().receive(text.data(), text.size())) return false;
    if (!receiver().receive(notice.extra.data(), notice.extra.size())) return false;

    notice.status = header.status;
    notice.eventClass = fixed.eventClass;
    notice.code = fixed.code;
    notice.time = fixed.time;
    notice.value = fixed.value;
    notice.text.assign(text.c_str(), strnlen(text.c_str(), text.size()));
    onEventNotice(notice);

    if (notice.eventClass == 1) {
        std::optional<protocol::EmergencyCall> call =
            protocol::parseEmergencyCall(notice.code, notice.text, emergencyContext());
        if (call) onEmergencyCall(notice, *call);
    }
    return true;
}
