/*
 * Opens a non-blocking IPv4 listener and hands out accepted connections, waiting in poll so that
 * each wait can be limited or woken. One thread runs listen, accept and close; another may call
 * interrupt, after which accept returns -1.
 */
#include "TcpServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "AbstractSocket.h"

namespace Zu {

TcpServer::~TcpServer() {
    close();
}

int TcpServer::listen(const std::string& host, int port, int backlog) {
    // A second listen replaces the first, and a failure after this point leaves the port at -1.
    close();
    struct sockaddr_in addr {};
    if (!resolveIPv4(host.c_str(), port, SOCK_STREAM, &addr, nullptr)) return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(fd, backlog) < 0) {
        ::close(fd);
        return -1;
    }
    // Reads the address back because port 0 is replaced by the kernel's choice at bind.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<struct sockaddr*>(&addr), &len);
    fd_ = fd;
    port_ = ntohs(addr.sin_port);
    return 0;
}

int TcpServer::accept(int timeoutMs) {
    if (fd_ < 0) return -1;
    struct pollfd p {};
    p.fd = fd_;
    p.events = POLLIN;
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return -1;
    if (rc == 0) return -2;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
    // The listener is non-blocking: a connection reset between poll and accept
    // gives EAGAIN instead of a blocked accept. Accepted sockets are blocking.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A connection that vanished before it was taken counts as a time-out, so an accept loop
    // carries on.
    if (fd < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) ? -2 : -1;
    return fd;
}

void TcpServer::interrupt() {
    // The descriptor stays open and fd_ unchanged, so its number cannot be reused while accept
    // still works with it.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpServer::close() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
    }
    fd_ = -1;
    port_ = -1;
}

}  // namespace Zu
