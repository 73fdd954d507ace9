#include "protocol/SecondarySocketClient.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/ScopedLock.h"
#include "protocol/MessageTypes.h"

using protocol::HeaderResult;

SecondarySocketClient::SecondarySocketClient(const char* className, int receiveLimitMs)
    : className_(className),
      receiver_(socket_, className),
      sender_(socket_),
      receiveLimitMs_(receiveLimitMs) {}

SecondarySocketClient::~SecondarySocketClient() {
    SecondarySocketClient::stop();
    wait();
}

void SecondarySocketClient::stop() {
    // The flag goes up before the socket is interrupted, so the woken loop finds the stop request
    // instead of waiting again.
    Zu::Thread::stop();
    socket_.interrupt();
}

bool SecondarySocketClient::connect(const std::string& host, int port, const std::string& userName,
                                    const std::string& password, uint32_t loginId) {
    if (loggedIn_) return true;
    std::vector<uint8_t> login;
    if (!protocol::buildLoginRequest(userName, password, loginId, login)) {
        printf("%s::connect user name or password longer than %zu characters; login refused\n",
               className_, protocol::kLoginTextMax);
        return false;
    }
    {
        Zu::ScopedLock<std::mutex> guard(causeLock_);
        endCause_.clear();
    }
    loginRefused_ = false;
    if (socket_.socketDescriptor() < 0) socket_.create();
    // A stop that came before the socket existed had nothing to wake; one
    // that comes from now on wakes the connect.
    if (isStopRequested()) {
        socket_.close();
        return false;
    }
    socket_.setTimeout(receiveLimitMs_ / 1000, (receiveLimitMs_ % 1000) * 1000);
    const int rc = socket_.connectToHost(host, port);
    if (rc != 0) {
        socket_.close();
        const std::string where = "port " + std::to_string(port) + " of " + host;
        if (isStopRequested()) {
            // Stopped by its owner: nothing went wrong on the wire.
        } else if (rc == -2) {
            setEndCause("no answer from " + where + " within " + limitText());
        } else {
            setEndCause("nothing answers on " + where + " (" +
                        std::strerror(socket_.connectError()) + ")");
        }
        return false;
    }
    if (Zu::Thread::start() != 0) {
        socket_.close();
        return false;
    }
    if (sender_.send(login)) return true;
    stop();
    wait();
    return false;
}

// Runs on the connection's thread.
void SecondarySocketClient::run() {
    while (!isStopRequested()) {
        protocol::MessageHeader header;
        HeaderResult result = receiver_.receiveHeader(header);
        if (result == HeaderResult::Silent) {
            if (loggedIn_) continue;
            // A login that goes unanswered for a whole wait limit: the
            // recorder will not serve this connection.
            printf("%s::run the login was not answered within %d ms; ending the connection\n",
                   className_, receiveLimitMs_);
            setEndCause("the recorder did not answer the login within " + limitText());
            break;
        }
        if (result == HeaderResult::Ended) {
            setEndCause(receiveFailureCause());
            break;
        }
        bool keep = header.type == protocol::type::kLoginResult ? handleLoginResult(header)
                                                                : dispatch(header);
        if (!keep) break;
        std::this_thread::yield();
    }
    socket_.close();
    loggedIn_ = false;
    if (isStopRequested()) {
        Zu::ScopedLock<std::mutex> guard(causeLock_);
        endCause_.clear();  // its owner ended it
    } else {
        setEndCause("the connection ended");
    }
    onEnded();
}

std::string SecondarySocketClient::endCause() const {
    Zu::ScopedLock<std::mutex> guard(causeLock_);
    return endCause_;
}

void SecondarySocketClient::setEndCause(const std::string& cause) {
    Zu::ScopedLock<std::mutex> guard(causeLock_);
    if (endCause_.empty()) endCause_ = cause;
}

std::string SecondarySocketClient::limitText() const {
    if (receiveLimitMs_ % 1000 != 0) return std::to_string(receiveLimitMs_) + " ms";
    const int s = receiveLimitMs_ / 1000;
    return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

std::string SecondarySocketClient::receiveFailureCause() const {
    switch (receiver_.lastFailure()) {
        case protocol::MessageReceiver::Failure::Closed:
            return "the recorder closed the connection";
        case protocol::MessageReceiver::Failure::TimedOut:
            return "a message did not arrive whole within " + limitText();
        case protocol::MessageReceiver::Failure::Error:
        case protocol::MessageReceiver::Failure::None:
            break;
    }
    return "the connection failed";
}

bool SecondarySocketClient::unexpectedType(const protocol::MessageHeader& header) {
    printf("%s::run unexpected message type:%d; ending the connection\n", className_,
           int(header.type));
    setEndCause("the recorder sent a message of unknown type " + std::to_string(header.type));
    return false;
}

bool SecondarySocketClient::handleLoginResult(const protocol::MessageHeader& header) {
    auto r = receiver_.receiveFixed(protocol::kLoginResultBody);
    if (!r) {
        setEndCause(receiveFailureCause());
        return false;
    }
    protocol::LoginResult result;
    result.status = header.status;
    protocol::readLoginResult(*r, result);
    if (result.accepted) {
        loggedIn_ = true;
    } else {
        loginRefused_ = true;
        setEndCause("the recorder refused the login");
    }
    onLoginResult(result);
    return result.accepted;
}
