#pragma once

#include <string>

#include "AbstractSocket.h"

namespace Zu {

// One datagram socket: a broadcast send and a datagram receive (discovery).
class UdpSocket : public AbstractSocket {
  public:
    static constexpr const char* kDefaultBroadcastAddress = "255.255.255.255";

    UdpSocket();

    // Sends one datagram to `address` (the broadcast address by default) at
    // `port` with broadcasting enabled. Bytes sent, or -1.
    int sendBroadcast(const void* data, int length, int port,
                      const std::string& address = kDefaultBroadcastAddress);
    // Sends one datagram to host:port. Bytes sent, or -1.
    int sendTo(const void* data, int length, const std::string& host, int port);
    // Receives one datagram (blocking; test bytesAvailable or waitForIO first).
    // Bytes received, or -1. The sender's dotted address and port are returned.
    int recvPacket(void* buffer, int size, std::string* senderAddress, int* senderPort);
    // Binds to host:port (port 0 picks one). 0 or -1.
    int bind(const std::string& host, int port);
    // The bound local port, or -1.
    int localPort() const;
};

}  // namespace Zu
