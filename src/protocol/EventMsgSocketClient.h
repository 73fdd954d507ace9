#pragma once

#include <mutex>

#include "protocol/EmergencyCall.h"
#include "protocol/SecondarySocketClient.h"

// The event connection (the recorder's port + 3): after the login it receives
// event notices (type 82), alarm-input states (124) and alarm-output states
// (120). A message that does not arrive whole ends the connection without its
// hook being called; any other type ends it too.
class EventMsgSocketClient : public SecondarySocketClient {
  public:
    EventMsgSocketClient();
    ~EventMsgSocketClient() override;

    // What emergency-call notices are read against: the configuration's
    // emergency server type and per-camera reactions and the server's camera
    // count. Set after each configuration document. Any thread.
    void setEmergencyContext(const protocol::EmergencyContext& context);
    protocol::EmergencyContext emergencyContext() const;

  protected:
    bool dispatch(const protocol::MessageHeader& header) override;

    // Hooks, on the connection's thread.
    // Every event notice. Its text is the first part (up to its first NUL);
    // the second part is kept apart in `extra`.
    virtual void onEventNotice(const protocol::EventNotice&) {}
    // After onEventNotice, for a notice of class 1 with code 119 or 120 whose
    // text names a channel from 1 to 16 in the form the emergency server type
    // uses. The camera group lies within the server's cameras.
    virtual void onEmergencyCall(const protocol::EventNotice&, const protocol::EmergencyCall&) {}
    virtual void onAlarmInState(const protocol::AlarmInState&) {}
    virtual void onAlarmOutState(const protocol::AlarmOutState&) {}

  private:
    bool handleEventNotice(const protocol::MessageHeader& header);

    mutable std::mutex contextLock_;
    protocol::EmergencyContext context_;  // guarded by contextLock_
};
