/*
 * Owns one IPv4 socket descriptor and lets several threads use and close it without its number
 * being reused under a running call. Callers bracket system calls with acquire and release, which
 * count users under lock_. Closing shuts the connection down at once but parks the number in
 * retired_ while users remain, and the last release closes it. The lock is not held during poll or
 * ioctl, so another thread can always get in to wake a waiting one.
 */
#include "AbstractSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ScopedLock.h"

namespace Zu {

AbstractSocket::AbstractSocket(SocketKind kind) : kind_(kind) {
    create();
}

AbstractSocket::~AbstractSocket() {
    // close takes lock_ itself and the mutex is not recursive, so it must run before the guard
    // below. No call may still be using the object here, since retired numbers are closed without
    // looking at users_.
    close();
    ScopedLock guard(lock_);
    for (int fd : retired_)
        ::close(fd);
    retired_.clear();
}

int AbstractSocket::create() {
    ScopedLock guard(lock_);
    if (descriptor_ >= 0) return 0;
    int fd =
        ::socket(AF_INET, (kind_ == SocketKind::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    descriptor_ = fd;
    return 0;
}

void AbstractSocket::adopt(int fd) {
    close();
    ScopedLock guard(lock_);
    descriptor_ = fd;
}

void AbstractSocket::close() {
    ScopedLock guard(lock_);
    if (descriptor_ < 0) return;
    ::shutdown(descriptor_, SHUT_RDWR);
    if (users_ == 0) {
        ::close(descriptor_);
    } else {
        // Closing now would let the system give the same number to a new file while another thread
        // is still using it.
        retired_.push_back(descriptor_);
    }
    descriptor_ = -1;
}

void AbstractSocket::closeIfCurrent(int fd) {
    ScopedLock guard(lock_);
    // Example: the worker fails on 7 after another thread closed it and opened 9; 7 is not
    // current, so 9 stays untouched.
    if (descriptor_ != fd || fd < 0) return;
    ::shutdown(descriptor_, SHUT_RDWR);
    // The caller itself is a user of fd; it is released when the last user leaves.
    retired_.push_back(descriptor_);
    descriptor_ = -1;
}

void AbstractSocket::interrupt() {
    ScopedLock guard(lock_);
    if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_RDWR);
}

int AbstractSocket::acquire() const {
    ScopedLock guard(lock_);
    // A failed acquire is not counted, so it must not be paired with release.
    if (descriptor_ < 0) return -1;
    ++users_;
    return descriptor_;
}

void AbstractSocket::release() const {
    ScopedLock guard(lock_);
    // The count covers old and new descriptors together, so retired numbers wait until no call at
    // all is running.
    if (--users_ == 0) {
        for (int fd : retired_)
            ::close(fd);
        retired_.clear();
    }
}

int AbstractSocket::socketDescriptor() const {
    ScopedLock guard(lock_);
    return descriptor_;
}

void AbstractSocket::setTimeout(int seconds, int microseconds) {
    ScopedLock guard(lock_);
    timeoutSeconds_ = seconds;
    timeoutMicroseconds_ = microseconds;
}

int AbstractSocket::timeoutSeconds() const {
    ScopedLock guard(lock_);
    return timeoutSeconds_;
}

int AbstractSocket::timeoutMicroseconds() const {
    ScopedLock guard(lock_);
    return timeoutMicroseconds_;
}

int AbstractSocket::bytesAvailable() const {
    int fd = acquire();
    if (fd < 0) return -1;
    int count = 0;
    int rc = ::ioctl(fd, FIONREAD, &count);
    release();
    return rc < 0 ? -1 : count;
}

int AbstractSocket::waitForIO(bool forReading) const {
    if (timeoutSeconds() == -1) return 0;  // no limit: no readiness wait
    int fd = acquire();
    if (fd < 0) return -1;
    int rc = waitOn(fd, forReading);
    release();
    return rc;
}

int AbstractSocket::waitOn(int fd, bool forReading) const {
    int seconds, micros;
    {
        ScopedLock guard(lock_);
        seconds = timeoutSeconds_;
        micros = timeoutMicroseconds_;
    }
    if (seconds == -1) return 0;
    struct pollfd p {};
    p.fd = fd;
    p.events = forReading ? POLLIN : POLLOUT;
    // Example: 2 s and 500000 µs give 2500 ms. Parts below a millisecond are dropped, so 0 s and
    // 999 µs only polls once.
    long long timeoutMs = (long long)seconds * 1000 + micros / 1000;
    if (timeoutMs < 0) timeoutMs = 0;
    int rc;
    // A signal ends poll early without saying anything about the socket, so the wait is started
    // again.
    do {
        rc = ::poll(&p, 1, int(timeoutMs));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return -1;
    if (rc == 0) return -2;
    // poll also wakes for a hangup or error, so 0 means the next call will not block, not that it
    // will succeed.
    return 0;
}

bool resolveIPv4(const char* host, int port, int socketType, struct sockaddr_in* out,
                 const char** error) {
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = socketType;
    char service[16];
    snprintf(service, sizeof service, "%d", port);
    struct addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host, service, &hints, &list);
    if (rc != 0 || !list) {
        if (error) *error = gai_strerror(rc);
        if (list) freeaddrinfo(list);
        return false;
    }
    // Takes the first address of the list; the AF_INET hint makes it a sockaddr_in, so the size
    // fits.
    std::memcpy(out, list->ai_addr, sizeof *out);
    freeaddrinfo(list);
    return true;
}

}  // namespace Zu
