#include "protocol/EventMsgSocketClient.h"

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
    auto fixedPart =
        receiver().receiveRecord(protocol::kEventNoticeBody, &protocol::readEventNoticeFixed);
    if (!fixedPart) return false;
    const protocol::EventNoticeFixed& fixed = *fixedPart;
    // The two parts are stored apart; together they hold at most 512 000 bytes.
    const uint64_t total = uint64_t(fixed.textLength) + fixed.extraLength;
    if (!receiver().fits(header.type, total, protocol::kEventNoticeCapacity)) return false;
    std::string text(fixed.textLength, '\0');
    protocol::EventNotice notice = protocol::eventNoticeFrom(header.status, fixed);
    notice.extra.resize(fixed.extraLength);
    if (!receiver().receive(text.data(), text.size())) return false;
    if (!receiver().receive(notice.extra.data(), notice.extra.size())) return false;

    notice.text.assign(text.c_str(), strnlen(text.c_str(), text.size()));
    onEventNotice(notice);

    if (notice.eventClass == 1) {
        std::optional<protocol::EmergencyCall> call =
            protocol::parseEmergencyCall(notice.code, notice.text, emergencyContext());
        if (call) onEmergencyCall(notice, *call);
    }
    return true;
}
