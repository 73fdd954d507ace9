#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/TcpSocket.h"
#include "foundation/Thread.h"
#include "protocol/MessageReceiver.h"
#include "protocol/MessageSender.h"
#include "protocol/Messages.h"

// What the live, audio, event and backup connections share: a connection to
// one of the recorder's further ports that logs in with the command
// connection's login id and then only receives. The loop handles the login
// result (type 4) itself and hands every other message to `dispatch`. Once
// logged in, a silent wait limit keeps the connection (there is no keep-alive
// here); a login that is not answered within the wait limit, a short read,
// bytes lost to a time limit, a refused login or an unexpected type end it.
//
// Why it ended (or did not connect) is kept as words for the user: endCause()
// ("nothing answers on port 5004 of 10.0.0.5 (Connection refused)", "the
// recorder refused the login", "the recorder closed the connection", ...).
//
// Hooks run on the connection's thread. A subclass that overrides hooks must
// call `stop()` and `wait()` in its own destructor.
class SecondarySocketClient : public Zu::Thread {
  public:
    ~SecondarySocketClient() override;

    // Connects to host:port, starts the thread and sends the login with the
    // login id. True when already logged in (nothing is sent) or when the whole
    // login was written; false when the user name or password does not fit the
    // login, connecting failed, the thread could not start or the login could
    // not be written (the thread is then stopped and joined). Blocks the caller
    // for up to the connect limit, which is the wait limit (10 s; the backup
    // connection's 2 s).
    bool connect(const std::string& host, int port, const std::string& userName,
                 const std::string& password, uint32_t loginId);
    // Wakes the blocked receive and raises the stop flag. Any thread.
    void stop() override;

    bool isLoggedIn() const { return loggedIn_.load(); }
    // The recorder answered the login with a refusal.
    bool loginRefused() const { return loginRefused_.load(); }
    // Why the connection is not (or no longer) open; empty while it connects
    // or runs, and when it was stopped by its owner. Any thread.
    std::string endCause() const;

    // Test use only, before connect: a shorter wait limit than the connection's own.
    void setReceiveLimitForTest(int ms) { receiveLimitMs_ = ms; }

  protected:
    // `receiveLimitMs`: the wait limit for each part of a message (10 s; the
    // backup connection's is 2 s).
    explicit SecondarySocketClient(const char* className, int receiveLimitMs = 10000);

    void run() override;

    // Handles one message after its header; false ends the loop. Connection thread.
    virtual bool dispatch(const protocol::MessageHeader& header) = 0;

    // Hooks, on the connection's thread.
    // The loop has ended (socket closed, loggedIn cleared).
    virtual void onEnded() {}
    // Type 4; a refusal ends the connection after this call.
    virtual void onLoginResult(const protocol::LoginResult&) {}

    protocol::MessageReceiver& receiver() { return receiver_; }
    // Reports a message type this connection does not take; false (the
    // connection ends).
    bool unexpectedType(const protocol::MessageHeader& header);
    const char* className() const { return className_; }
    // Keeps the first cause given (a later one, e.g. the close that follows
    // a refused count, adds nothing). Connection thread.
    void setEndCause(const std::string& cause);
    // The words for what the receiver's last failure was.
    std::string receiveFailureCause() const;
    // "2 seconds": the wait limit, as the causes name it.
    std::string limitText() const;

  private:
    bool handleLoginResult(const protocol::MessageHeader& header);

    const char* className_;
    Zu::TcpSocket socket_;
    protocol::MessageReceiver receiver_;  // connection thread
    protocol::MessageSender sender_;
    int receiveLimitMs_;  // set before connect
    std::atomic<bool> loggedIn_{false};
    std::atomic<bool> loginRefused_{false};
    mutable std::mutex causeLock_;
    std::string endCause_;  // guarded by causeLock_
};
