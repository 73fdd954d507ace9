#pragma once

#include <memory>

#include "dvrsim/Connection.h"

namespace dvrsim {

class SessionGroup;

// The event connection: after its login, the session's scripted events as
// they fall due (event notices, alarm-input and alarm-output states, also
// those that fell due before it logged in), and the scenario's flood of
// notices, bounded in count and time.
class EventSession : public Connection {
  public:
    EventSession(Recorder& recorder, int fd);
    ~EventSession() override;

  protected:
    void serve() override;  // the connection's thread

  private:
    bool flood();

    std::shared_ptr<SessionGroup> group_;
    bool flooded_ = false;
};

}  // namespace dvrsim
