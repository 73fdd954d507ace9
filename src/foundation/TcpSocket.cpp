#include "TcpSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <thread>

namespace Zu {

namespace {

constexpr unsigned kChunk = 4096;

bool setBlocking(int fd, bool blocking) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

bool isNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && (flags & O_NONBLOCK);
}

void sleepOneMs() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A call's hold on the descriptor: released on every path.
class Use {
  public:
    Use(int fd, std::function<void()> release) : fd_(fd), release_(std::move(release)) {}
    ~Use() {
        // A failed acquire gave a negative descriptor and there is no hold to give back.
        if (fd_ >= 0) release_();
    }
    int fd() const { return fd_; }

  private:
    int fd_;
    std::function<void()> release_;
};

}  // namespace

TcpSocket::TcpSocket() : AbstractSocket(SocketKind::Tcp) {}

void TcpSocket::close() {
    AbstractSocket::close();
    isConnected_ = false;
}

// Takes over a descriptor that is already connected, such as an accepted one; a negative value
// leaves the object marked as not connected.
void TcpSocket::adoptConnected(int fd) {
    adopt(fd);
    isConnected_ = fd >= 0;
}

int TcpSocket::connectToHost(const std::string& host, int port) {
    const int timeout = timeoutSeconds();
    Use use(acquire(), [this] { release(); });
    const int fd = use.fd();
    if (fd < 0) return -1;

    connectError_ = 0;
    int why = 0;  // the errno of a failure, when one is known
    auto fail = [&](int code) {
        const int saved = why ? why : code == -2 ? ETIMEDOUT : errno ? errno : ECONNABORTED;
        closeIfCurrent(fd);
        isConnected_ = false;
        connectError_ = saved;
        return code;
    };

    struct sockaddr_in addr {};
    const char* error = nullptr;
    if (!resolveIPv4(host.c_str(), port, SOCK_STREAM, &addr, &error)) {
        fprintf(stderr, "%s\n", error ? error : "name resolution failed");
        why = EHOSTUNREACH;
        return fail(-1);
    }
    if (timeout != 0 && !setBlocking(fd, false)) return fail(-1);

    if (::connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0) {
        if (timeout != 0 && !setBlocking(fd, true)) return fail(-1);
        isConnected_ = true;
        return 0;
    }
    if (errno != EINPROGRESS && errno != EWOULDBLOCK && errno != EINTR) return fail(-1);

    struct pollfd p {};
    p.fd = fd;
    p.events = POLLIN | POLLOUT;
    const int waitMs = timeout < 0 ? -1 : timeout * 1000;
    int rc;
    do {
        rc = ::poll(&p, 1, waitMs);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return fail(-2);
    if (!(p.revents & (POLLIN | POLLOUT | POLLERR | POLLHUP))) {
        printf("select error : sockfd not set\n");
        return fail(-1);
    }
    int pending = 0;
    socklen_t len = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) < 0) {
        printf("getsockopt error\n");
        return fail(-1);
    }
    if (pending != 0) {
        why = pending;
        return fail(-1);
    }
    if (!setBlocking(fd, true)) return fail(-1);
    // A woken connect (shutdown from another thread) leaves no pending error
    // but no usable connection either.
    if (socketDescriptor() != fd) {
        why = ECANCELED;
        return fail(-1);
    }
    isConnected_ = true;
    return 0;
}

int TcpSocket::recvPacket(void* buffer, unsigned size) {
    // Reset before any return, so a count from an earlier call cannot be mistaken for this one's.
    lostBytes_ = 0;
    Use use(acquire(), [this] { release(); });
    const int fd = use.fd();
    if (fd < 0) return -1;
    if (size == 0) return 0;

    char* out = static_cast<char*>(buffer);
    unsigned received = 0;
    while (received < size) {
        // The wait is repeated before each chunk, so the limit applies to each pause in the stream
        // and not to the packet as a whole.
        if (waitOn(fd, true) < 0) {
            lostBytes_ = received;
            return -2;
        }
        // A 10000-byte packet is asked for as 4096, 4096 and 1808 bytes when each read is filled;
        // after a short read the next request starts where it ended.
        unsigned want = size - received < kChunk ? size - received : kChunk;
        ssize_t n = ::recv(fd, out + received, want, 0);
        // Zero means the peer closed its side in order. Bytes already in the buffer are still
        // handed over as a short count; without them the result is -3.
        if (n == 0) {
            printf("TcpSocket::recvPacket sockfd:%d disconnected read:%u\n", fd, received);
            closeIfCurrent(fd);
            isConnected_ = false;
            return received > 0 ? int(received) : -3;
        }
        if (n < 0) {
            int err = errno;
            // EAGAIN has two meanings: on a non-blocking descriptor nothing is there yet and a
            // short sleep avoids a busy loop, on a blocking one the socket's own time limit ran
            // out.
            if (err == EINTR || ((err == EAGAIN || err == EWOULDBLOCK) && isNonBlocking(fd))) {
                sleepOneMs();
                continue;
            }
            if (err == ETIMEDOUT || err == EAGAIN || err == EWOULDBLOCK) {
                printf("TcpSocket::recvPacket sockfd:%d packetSize:%u\n", fd, size);
                printf("TcpSocket::recvPacket sockfd:%d ETIMEDOUT read:%u\n", fd, received);
                lostBytes_ = received;
                return -2;
            }
            printf("TcpSocket::recvPacket Failed to read %d errno:%d read:%u\n", int(n), err,
                   received);
            closeIfCurrent(fd);
            isConnected_ = false;
            return -1;
        }
        received += unsigned(n);
    }
    return int(size);
}

int TcpSocket::sendPacket(const void* data, unsigned size) {
    Use use(acquire(), [this] { release(); });
    const int fd = use.fd();
    if (fd < 0) return -1;
    if (size == 0) return 0;

    // A peer that stops reading must not hold the sender for ever: the wait
    // limit of the socket also limits a blocked send.
    const int timeout = timeoutSeconds();
    if (timeout >= 0) {
        struct timeval tv {};
        tv.tv_sec = timeout;
        tv.tv_usec = timeoutMicroseconds();
        // A zero timeval would switch the send limit off altogether, so a limit of 0 becomes 1 ms.
        if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1000;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }

    const char* in = static_cast<const char*>(data);
    unsigned sent = 0;
    while (sent < size) {
        unsigned want = size - sent < kChunk ? size - sent : kChunk;
        // MSG_NOSIGNAL turns a send to a vanished peer into an EPIPE error instead of a SIGPIPE.
        // The send limit counts for each call, so a slow but moving peer can take longer in total.
        ssize_t n = ::send(fd, in + sent, want, MSG_NOSIGNAL);
        if (n == 0) {
            printf("TcpSocket::sendPacket disconnected written:%u\n", sent);
            closeIfCurrent(fd);
            isConnected_ = false;
            return -3;
        }
        if (n < 0) {
            int err = errno;
            if (err == EINTR || ((err == EAGAIN || err == EWOULDBLOCK) && isNonBlocking(fd))) {
                sleepOneMs();
                continue;
            }
            if (err == ETIMEDOUT || err == EAGAIN || err == EWOULDBLOCK) {
                printf("TcpSocket::sendPacket sockfd:%d ETIMEDOUT written:%u\n", fd, sent);
                // With nothing sent the stream is still at a packet boundary, so it stays open and
                // the caller can send again.
                if (sent == 0) return -2;
                // Part of the message went out: whatever is sent next would be
                // read as its rest, so the stream ends here.
                closeIfCurrent(fd);
                isConnected_ = false;
                return -1;
            }
            printf("TcpSocket::sendPacket sockfd:%d Failed to send:%d error:%d written:%u\n", fd,
                   int(n), err, sent);
            closeIfCurrent(fd);
            isConnected_ = false;
            return -1;
        }
        sent += unsigned(n);
    }
    return int(size);
}

}  // namespace Zu
