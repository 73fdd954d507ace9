#pragma once

#include <array>
#include <string>

#include "foundation/TcpServer.h"
#include "foundation/Thread.h"

namespace dvrsim {

class Recorder;

// The five listening sockets (command at the base port, then live, audio,
// event and backup) and the thread that accepts on all of them.
class Acceptor : public Zu::Thread {
  public:
    explicit Acceptor(Recorder& recorder);
    ~Acceptor() override;

    // Listens on host at port..port+4; port 0 picks a free base port whose
    // four successors are free too. False with a reason.
    bool listen(const std::string& host, int port, std::string* error);
    int basePort() const { return basePort_; }
    void stop() override;

  protected:
    void run() override;  // the accepting thread

  private:
    void closeAll();

    Recorder& recorder_;
    std::array<Zu::TcpServer, 5> servers_;  // written before start, then read by the thread only
    int basePort_ = -1;
};

}  // namespace dvrsim
