/*
 * Runs one accepted connection on its own thread, from adopting the socket to closing it, and
 * supplies the reading steps that the kinds of connection build on. `run` calls the subclass's
 * `serve`, which logs in through `readLogin` or `loginSecondary` and then waits with `waitInput`
 * or `idle`. Reads pass through `receive`, and messages are journalled before they are acted on.
 * The count of messages read decides when the scripted hang begins, so code that reads a message
 * another way has to keep that count too.
 */
#include "dvrsim/Connection.h"

#include <strings.h>

#include <cstdio>
#include <thread>

#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

namespace {

// Bounds a read in the middle of a message, so a peer that falls silent there cannot hold the
// thread for good. Waiting between messages is bounded by `waitInput`'s own timeout instead.
constexpr int kReceiveLimitSeconds = 10;

}  // namespace

Connection::Connection(Recorder& recorder, ConnKind kind, int fd)
    : recorder_(recorder),
      link_(kind, recorder.journal(), recorder.scenario().faultsOf(kind), *this) {
    link_.socket().adoptConnected(fd);
    link_.socket().setTimeout(kReceiveLimitSeconds, 0);
}

// By now the subclass part is already destroyed, so a subclass whose `serve` uses its own members
// must stop and join the thread in its own destructor.
Connection::~Connection() {
    stop();
    wait();
}

void Connection::stop() {
    link_.socket().interrupt();
    Zu::Thread::stop();
}

void Connection::run() {
    if (!link_.closesAtOnce()) serve();
    // A requested stop skips the graceful end, so stopping does not wait for the peer.
    if (!isStopRequested()) {
        link_.socket().shutdownWrite();
        // Closing a TCP socket with unread input can reset the connection and cost the peer data
        // it has not read yet, so the input is emptied first, for at most a second.
        drain(1.0);
    }
    link_.socket().close();
}

void Connection::hang() {
    const FaultPlan& f = recorder_.scenario().faultsOf(kind());
    // Muting comes first because other threads may send on this link while this one sleeps.
    link_.mute();
    printf("Connection::hang %s: reading and sending nothing%s\n", connName(kind()),
           f.stopReadingSeconds > 0 ? "" : " until stopped");
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(f.stopReadingSeconds);
    while (!isStopRequested() &&
           (f.stopReadingSeconds <= 0 || std::chrono::steady_clock::now() < end))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int Connection::waitInput(int timeoutMs) {
    const long long stopAfter = recorder_.scenario().faultsOf(kind()).stopReadingAfter;
    // A negative value turns the hang off; 0 hangs at the first wait.
    if (stopAfter >= 0 && messagesRead_ >= stopAfter) {
        hang();
        return -1;
    }
    if (isStopRequested() || !link_.injectDue()) return -1;
    const int rc = link_.socket().waitReadable(timeoutMs);
    // Checked again because a stop or a failed send on another thread may have come during the
    // wait.
    if (isStopRequested() || link_.ended()) return -1;
    return rc;
}

bool Connection::receive(void* buffer, size_t size) {
    if (size == 0) return true;
    // The result is compared as an int, so larger sizes cannot be represented.
    if (size > 0x7FFFFFFF) return false;
    return link_.socket().recvPacket(buffer, unsigned(size)) == int(size);
}

Connection::ReadResult Connection::readRequest(std::vector<uint8_t>* message, size_t maxVariable) {
    message->assign(2, 0);
    if (!receive(message->data(), 2)) return ReadResult::Ended;
    const uint8_t type = (*message)[0];
    const msg::RequestShape shape = msg::requestShape(type);
    Journal& journal = recorder_.journal();
    if (shape.fixedSize == 0) {
        journal.record(kind(), Direction::In, message->data(), 2);
        printf("Connection::readRequest %s: unknown message type %d; ending the connection\n",
               connName(kind()), type);
        return ReadResult::Unknown;
    }
    message->resize(shape.fixedSize);
    if (!receive(message->data() + 2, shape.fixedSize - 2)) return ReadResult::Ended;
    if (shape.hasLength) {
        Zu::ByteReader r(message->data() + 2, 4);
        const uint32_t length = r.u32be();
        // Checked before the resize, so an announced length alone never causes a large allocation.
        // The bytes 00 00 01 00 announce 256.
        if (length > maxVariable) {
            journal.recordPart(kind(), Direction::In, type, (*message)[1],
                               uint64_t(shape.fixedSize) + length, message->data(),
                               message->size());
            printf(
                "Connection::readRequest %s: type %d announces %u bytes, more than %zu; "
                "ending the connection\n",
                connName(kind()), type, length, maxVariable);
            return ReadResult::TooLong;
        }
        message->resize(shape.fixedSize + length);
        if (!receive(message->data() + shape.fixedSize, length)) return ReadResult::Ended;
    }
    journal.record(kind(), Direction::In, message->data(), message->size());
    ++messagesRead_;
    return ReadResult::Ok;
}

bool Connection::readLogin(msg::LoginRequest* login) {
    uint8_t header[2];
    if (!receive(header, 2)) return false;
    if (header[0] != msg::kLogin) {
        recorder_.journal().record(kind(), Direction::In, header, 2);
        printf(
            "Connection::readLogin %s: the first message is type %d, not a login; ending the "
            "connection\n",
            connName(kind()), header[0]);
        return false;
    }
    uint8_t m[msg::kLoginSize];
    m[0] = header[0];
    m[1] = header[1];
    if (!receive(m + 2, sizeof m - 2)) return false;
    recorder_.journal().record(kind(), Direction::In, m, sizeof m);
    ++messagesRead_;
    return msg::parseLogin(m, sizeof m, login);
}

std::shared_ptr<SessionGroup> Connection::loginSecondary() {
    msg::LoginRequest login;
    if (!readLogin(&login)) return nullptr;
    uint8_t refusal = 0;
    std::shared_ptr<SessionGroup> group = recorder_.findSession(login.loginId);
    const LoginCheck check = recorder_.checkLogin(login.user, login.password, nullptr);
    // The order sets which code the client sees: a forced refusal outranks the real check, and a
    // wrong password (1) outranks an unknown login id (2).
    if (recorder_.options().refuse >= 0) {
        refusal = uint8_t(recorder_.options().refuse);
    } else if (kind() == ConnKind::Backup && recorder_.scenario().backup.refuseLogin > 0) {
        refusal = uint8_t(recorder_.scenario().backup.refuseLogin);
    } else if (check == LoginCheck::WrongPassword) {
        refusal = 1;
    } else if (check != LoginCheck::Accepted || !group ||
               strcasecmp(group->user().c_str(), login.user.c_str()) != 0) {
        refusal = 2;  // no live command session of this user has that id
    }
    // The second test is needed for a forced code of 0, which would otherwise pass as an accepted
    // login.
    if (refusal != 0 || recorder_.options().refuse >= 0) {
        link_.send(msg::loginResult(login.user, false, refusal, 0));
        return nullptr;
    }
    if (!link_.send(msg::loginResult(login.user, true, 0, group->loginId()))) return nullptr;
    group->attach(kind(), shared_from_this());
    // The command session may have ended between the look-up and the attach.
    if (group->ended()) return nullptr;
    return group;
}

void Connection::drain(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    uint8_t buffer[4096];
    while (std::chrono::steady_clock::now() < end && !isStopRequested()) {
        const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               end - std::chrono::steady_clock::now())
                               .count());
        if (link_.socket().waitReadable(ms > 0 ? ms : 0) <= 0) return;
        const int available = link_.socket().bytesAvailable();
        if (available <= 0) return;  // end of stream (or an error)
        // Asking only for what has arrived keeps `recvPacket` from waiting for a full buffer: 5000
        // waiting bytes are read as 4096, then 904.
        const unsigned n =
            unsigned(available) < sizeof buffer ? unsigned(available) : sizeof buffer;
        if (link_.socket().recvPacket(buffer, n) != int(n)) return;
    }
}

bool Connection::idle(int timeoutMs) {
    const int ready = waitInput(timeoutMs);
    if (ready == 0) return true;
    if (ready < 0) return false;
    uint8_t header[2] = {0, 0};
    if (!receive(header, 2)) return false;  // the client closed
    recorder_.journal().record(kind(), Direction::In, header, 2);
    printf(
        "Connection::idle %s: the client sent type %d where it sends nothing; "
        "ending the connection\n",
        connName(kind()), header[0]);
    return false;
}

}  // namespace dvrsim
