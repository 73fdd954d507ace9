#pragma once

#include <atomic>
#include <string>

#include "AbstractSocket.h"

namespace Zu {

// A TCP stream that moves exact byte counts in chunks of at most 4096 bytes.
//
// Results of recvPacket and sendPacket:
//   n == size       all bytes moved (socket open)
//   0 < n < size    recvPacket only: the peer closed after n bytes (socket closed)
//   -1              no descriptor, or a hard error (socket closed); also a
//                   sendPacket whose time limit ran out after part of the
//                   bytes went out (the stream is cut)
//   -2              time limit reached (socket open); bytes already received by
//                   this call are dropped and reported by lostBytes(); for
//                   sendPacket, nothing was sent
//   -3              the peer closed before any byte moved (socket closed)
class TcpSocket : public AbstractSocket {
  public:
    TcpSocket();

    // 0 connected, -1 failed, -2 no answer within the limit. After a failure
    // connectError() holds its errno value (ETIMEDOUT for -2).
    int connectToHost(const std::string& host, int port);
    int connectError() const { return connectError_.load(); }
    int recvPacket(void* buffer, unsigned size);
    int sendPacket(const void* data, unsigned size);
    void close();

    bool isConnected() const { return isConnected_.load(); }
    void adoptConnected(int fd);

    // Bytes that the last recvPacket had received and then dropped because the
    // time limit ran out (0 when the last call lost nothing). The framing of a
    // stream is lost when this is not 0: the caller must end the connection.
    unsigned lostBytes() const { return lostBytes_.load(); }

  private:
    std::atomic<bool> isConnected_{false};
    std::atomic<unsigned> lostBytes_{0};
    std::atomic<int> connectError_{0};
};

}  // namespace Zu
