#pragma once

#include <string>

namespace Zu {

// A listening TCP socket on one address, for the simulator and for tests.
class TcpServer {
  public:
    TcpServer() = default;
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds and listens; port 0 picks a free one. 0 or -1.
    int listen(const std::string& host, int port, int backlog = 16);
    // The bound port, or -1.
    int port() const { return port_; }
    // Waits up to timeoutMs (-1: no limit) for a connection. The accepted
    // descriptor, -2 on time-out, -1 on error or after close.
    int accept(int timeoutMs);
    // Wakes a blocked accept and releases the descriptor. Call from the thread
    // that owns the server, or after its accept loop has been woken and joined.
    void close();
    // Wakes a blocked accept from another thread.
    void interrupt();
    int descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    int port_ = -1;
};

}  // namespace Zu
