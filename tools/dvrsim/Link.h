#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dvrsim/Journal.h"
#include "dvrsim/Scenario.h"
#include "foundation/TcpSocket.h"
#include "foundation/Thread.h"

namespace dvrsim {

// The TCP stream of one accepted connection, with a readiness wait that
// leaves the socket's own time limit (which also bounds sends) alone.
class LinkSocket : public Zu::TcpSocket {
  public:
    // 1 input is waiting (or the peer closed), 0 nothing within timeoutMs,
    // -1 the socket is closed.
    int waitReadable(int timeoutMs) const;
    // Sends the end of the stream; the peer still reads what was sent.
    void shutdownWrite();
};

// One connection's sending side: every message goes out whole under one
// lock, is journalled, and passes the connection's fault plan on its way:
//   closeAfter N         the connection closes once N messages have gone out
//   silenceAfter N       before message N+1 nothing goes out for silenceSeconds
//   halfHeaderAfter N    instead of message N+1, half its fixed part, then silence
//   oversizeAfter N      once N messages went out, the fixed part of a message
//                        whose length field says oversizeLength, then silence
//   unknownTypeAfter N   once N messages went out, a bare header of type
//                        unknownType (then the messages go on)
//   slowBytesPerSecond   every message trickles out at that rate
//   cutAfter N           instead of message N+1, its first half; then the
//                        connection ends (cut in the middle of a message)
//   garbageAfter N       once N messages went out, garbageBytes of noise
//                        (then the messages go on)
// After a half header or an oversize message the connection stays open and
// sends nothing more ("silence"); it still reads. The two faults that need no
// message of their own happen even on a connection with nothing to send: its
// thread calls injectDue while it waits.
class Link {
  public:
    Link(ConnKind kind, Journal& journal, const FaultPlan& faults, const Zu::Thread& owner);

    LinkSocket& socket() { return socket_; }
    ConnKind kind() const { return kind_; }

    // Sends one whole message. False when the connection is to end: the
    // message could not be written, or a fault closed the connection. Any
    // thread.
    bool send(const uint8_t* data, size_t size);
    bool send(const std::vector<uint8_t>& message) { return send(message.data(), message.size()); }
    // Sends a due oversize message or unknown header when nothing else goes
    // out. False when the connection is to end. Any thread.
    bool injectDue();
    // True once a send failed or a fault closed the connection. Any thread.
    bool ended() const { return ended_.load(); }
    // True when a fault ends the connection before anything is sent.
    bool closesAtOnce() const { return faults_.closeAfter == 0; }
    // Nothing more goes out (a recorder that hangs). Any thread.
    void mute();

  private:
    bool write(const uint8_t* data, size_t size);  // with sendLock_ held
    bool injectLocked();                           // with sendLock_ held
    bool pause(double seconds) const;
    std::vector<uint8_t> oversizeMessage() const;
    std::vector<uint8_t> garbage() const;

    const ConnKind kind_;
    Journal& journal_;
    const FaultPlan faults_;
    const Zu::Thread& owner_;
    LinkSocket socket_;
    std::mutex sendLock_;
    long long sent_ = 0;        // guarded by sendLock_: messages written whole
    bool muted_ = false;        // guarded by sendLock_: silence after a cut message
    bool silenceDone_ = false;  // guarded by sendLock_
    bool unknownDone_ = false;  // guarded by sendLock_
    bool garbageDone_ = false;  // guarded by sendLock_
    std::atomic<bool> ended_{false};
};

}  // namespace dvrsim
