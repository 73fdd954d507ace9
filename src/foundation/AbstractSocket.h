#pragma once

#include <mutex>
#include <vector>

struct sockaddr_in;

namespace Zu {

enum class SocketKind : int { Tcp = 0, Udp = 1 };

// An IPv4 socket descriptor with its kind and its wait limit.
//
// Threading: one worker thread owns the socket and reads it; other threads may
// send on it and may call `close` (or `interrupt`) to wake a blocked wait or
// receive. A descriptor is never released while a call on another thread still
// uses it: `close` shuts the connection down at once (which wakes poll/recv) and
// the number itself is released when the last call using it has returned.
class AbstractSocket {
  public:
    explicit AbstractSocket(SocketKind kind);
    virtual ~AbstractSocket();
    AbstractSocket(const AbstractSocket&) = delete;
    AbstractSocket& operator=(const AbstractSocket&) = delete;

    // 0, or -1 when the OS refuses. Does nothing when a descriptor is open.
    int create();
    // Shuts the connection down and marks the socket closed. Any thread.
    void close();
    // Wakes a blocked wait, receive or connect without marking the socket closed
    // (the woken call then sees the peer gone and closes it itself). Any thread.
    void interrupt();

    int socketDescriptor() const;
    SocketKind kind() const { return kind_; }

    // -1 seconds means no limit (no readiness wait at all).
    void setTimeout(int seconds, int microseconds);
    int timeoutSeconds() const;
    int timeoutMicroseconds() const;

    // Bytes the OS holds for reading, or -1.
    int bytesAvailable() const;
    // 0 ready, -1 error, -2 timed out.
    int waitForIO(bool forReading) const;

    // Takes an already connected or bound descriptor (from a listening socket).
    void adopt(int fd);

  protected:
    // Marks one call as using the descriptor; -1 when none is open.
    int acquire() const;
    void release() const;
    // Closes the descriptor if `fd` is still the open one (used by the worker on
    // hard errors and peer close).
    void closeIfCurrent(int fd);
    // waitForIO on a descriptor the caller already holds (acquired): the same
    // one it then reads, even if another thread closed and made a new one.
    int waitOn(int fd, bool forReading) const;

  private:
    const SocketKind kind_;
    mutable std::mutex lock_;
    int descriptor_ = -1;               // guarded by lock_
    int timeoutSeconds_ = -1;           // guarded by lock_
    int timeoutMicroseconds_ = 0;       // guarded by lock_
    mutable int users_ = 0;             // guarded by lock_: calls using descriptor_ right now
    mutable std::vector<int> retired_;  // guarded by lock_: closed numbers waiting for users_ == 0
};

// Looks up `host` as an IPv4 address. False with the resolver's text in *error.
bool resolveIPv4(const char* host, int port, int socketType, struct sockaddr_in* out,
                 const char** error);

}  // namespace Zu
