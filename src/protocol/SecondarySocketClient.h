#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/TcpSocket.h"
#include "foundation/Thread.h"
#include "protocol/MessageReceiver.h"
#include "protocol/MessageSender.h"
#include "protocol/Messages.h"

// What the live, audio and event connections share: a connection to one of the
// recorder's further ports that logs in with the command connection's login id
// and then only receives. The loop handles the login result (type 4) itself and
// hands every other message to `dispatch`; a silent wait limit keeps the
// connection (there is no keep-alive here), while a short read, bytes lost to a
// time limit, a refused login or an unexpected type end it.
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
    // for up to the connect limit (10 s).
    bool connect(const std::string& host, int port, const std::string& userName,
                 const std::string& password, uint32_t loginId);
    // Wakes the blocked receive and raises the stop flag. Any thread.
    void stop() override;

    bool isLoggedIn() const { return loggedIn_.load(); }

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
    bool unexpectedType(const protocol::MessageHeader& header) const;
    const char* className() const { return className_; }

  private:
    bool handleLoginResult(const protocol::MessageHeader& header);

    const char* className_;
    Zu::TcpSocket socket_;
    protocol::MessageReceiver receiver_;  // connection thread
    protocol::MessageSender sender_;
    int receiveLimitMs_;  // set before connect
    std::atomic<bool> loggedIn_{false};
};
