/*
 * Sends and receives IPv4 datagrams and binds a socket whose descriptor the base class holds. Each
 * operation borrows the descriptor with acquire(), returns -1 when that is negative, and otherwise
 * calls release() exactly once before it returns. Failures of the system calls come back as -1 as
 * well, and addresses and ports are turned to and from network byte order here.
 */
#include "UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace Zu {

UdpSocket::UdpSocket() : AbstractSocket(SocketKind::Udp) {}

int UdpSocket::sendBroadcast(const void* data, int length, int port, const std::string& address) {
    int fd = acquire();
    if (fd < 0) {
        printf("UdpSocket::sendBroadcast() socketDescriptor() Error!\n");
        return -1;
    }
    // Without SO_BROADCAST the system refuses to send to a broadcast address, so the option is set
    // again before each send.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    int result = -1;
    // inet_pton accepts only a dotted address, so a host name fails here, unlike in sendTo. The
    // length is tested before the cast, which would turn -1 into a huge size_t.
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) == 1 && length >= 0) {
        ssize_t n = ::sendto(fd, data, size_t(length), MSG_NOSIGNAL,
                             reinterpret_cast<struct sockaddr*>(&to), sizeof to);
        result = n < 0 ? -1 : int(n);
    }
    release();
    return result;
}

int UdpSocket::sendTo(const void* data, int length, const std::string& host, int port) {
    int fd = acquire();
    if (fd < 0) return -1;
    struct sockaddr_in to {};
    int result = -1;
    if (length >= 0 && resolveIPv4(host.c_str(), port, SOCK_DGRAM, &to, nullptr)) {
        ssize_t n = ::sendto(fd, data, size_t(length), MSG_NOSIGNAL,
                             reinterpret_cast<struct sockaddr*>(&to), sizeof to);
        result = n < 0 ? -1 : int(n);
    }
    release();
    return result;
}

int UdpSocket::recvPacket(void* buffer, int size, std::string* senderAddress, int* senderPort) {
    int fd = acquire();
    if (fd < 0) {
        printf("UdpSocket::recvPacket() socketDescriptor() Error!\n");
        return -1;
    }
    struct sockaddr_in from {};
    socklen_t len = sizeof from;
    // A datagram longer than `size` is cut to fit and its rest is lost. A result of 0 is a valid
    // empty datagram, not an error.
    ssize_t n = size < 0 ? -1
                         : ::recvfrom(fd, buffer, size_t(size), 0,
                                      reinterpret_cast<struct sockaddr*>(&from), &len);
    release();
    if (n < 0) return -1;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    if (senderAddress) *senderAddress = text;
    if (senderPort) *senderPort = ntohs(from.sin_port);
    return int(n);
}

int UdpSocket::bind(const std::string& host, int port) {
    int fd = acquire();
    if (fd < 0) return -1;
    struct sockaddr_in addr {};
    int rc = -1;
    if (resolveIPv4(host.c_str(), port, SOCK_DGRAM, &addr, nullptr)) {
        // SO_REUSEADDR counts only when it is set before the bind call.
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        rc = ::bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0 ? 0 : -1;
    }
    release();
    return rc;
}

int UdpSocket::localPort() const {
    int fd = acquire();
    if (fd < 0) return -1;
    struct sockaddr_in addr {};
    socklen_t len = sizeof addr;
    int rc = ::getsockname(fd, reinterpret_cast<struct sockaddr*>(&addr), &len);
    release();
    return rc < 0 ? -1 : ntohs(addr.sin_port);
}

}  // namespace Zu
