#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "dvrsim/Link.h"
#include "dvrsim/Messages.h"
#include "foundation/Thread.h"

namespace dvrsim {

class Recorder;
class SessionGroup;

// One accepted connection and the thread that serves it. The connection
// reads and writes only through its Link; `serve` is the kind's own work.
// When it returns, the stream is ended gracefully (end of stream sent, the
// peer's last bytes read) so that the peer reads everything that was sent.
class Connection : public Zu::Thread, public std::enable_shared_from_this<Connection> {
  public:
    Connection(Recorder& recorder, ConnKind kind, int fd);
    ~Connection() override;

    // Wakes the connection's thread; it ends soon after. Any thread.
    void stop() override;
    ConnKind kind() const { return link_.kind(); }
    Link& link() { return link_; }

  protected:
    void run() final;
    virtual void serve() = 0;

    // 1 input is waiting, 0 none within timeoutMs, -1 the connection ended.
    // Once the fault plan's stopReadingAfter messages were read, it first
    // reads and sends nothing for stopReadingSeconds (0: until stopped), as
    // a recorder that hangs, and then gives -1.
    int waitInput(int timeoutMs);
    // Exactly `size` bytes within the socket's limit; false on anything else.
    bool receive(void* buffer, size_t size);

    enum class ReadResult { Ok, Ended, Unknown, TooLong };
    // One client message of the command table: header, fixed part, and the
    // variable part when the type has one (at most maxVariable bytes).
    // Journalled as it arrives. Unknown and TooLong come with the header (and
    // fixed part) journalled and a diagnostic line; the caller ends the
    // connection.
    ReadResult readRequest(std::vector<uint8_t>* message, size_t maxVariable);
    // The 46-byte login request that opens every connection.
    bool readLogin(msg::LoginRequest* login);
    // The login of a live, audio, event or backup connection: the login id of
    // a live command session of the same user with that user's password, or
    // a type-4 refusal and the end. The group on success.
    std::shared_ptr<SessionGroup> loginSecondary();
    // Reads and drops what the peer still sends, until it closes or
    // `seconds` have passed.
    void drain(double seconds);
    // Waits up to timeoutMs on a connection where the client sends nothing
    // after its login. False when the connection is to end: stopped, closed,
    // or the client sent something (journalled, with a diagnostic line).
    bool idle(int timeoutMs);

    Recorder& recorder_;
    Link link_;

  private:
    // The hang of stopReadingAfter.
    void hang();
    long long messagesRead_ = 0;  // connection thread only: requests (and the login) read
};

}  // namespace dvrsim
