#pragma once

#include <string>

#include "foundation/Thread.h"
#include "foundation/UdpSocket.h"

namespace dvrsim {

class Recorder;

// Answers discovery requests (a type-1 datagram) with the 44-byte server
// description, sent to the address and port the request came from and to no
// other.
class Discovery : public Zu::Thread {
  public:
    explicit Discovery(Recorder& recorder);
    ~Discovery() override;

    // Binds host:port. False with a reason.
    bool bind(const std::string& host, int port, std::string* error);
    int port() const { return port_; }

  protected:
    void run() override;  // the discovery thread

  private:
    Recorder& recorder_;
    Zu::UdpSocket socket_;
    int port_ = 0;
};

}  // namespace dvrsim
