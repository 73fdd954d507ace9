#include "protocol/SecondarySocketClient.h"

#include <cstdio>
#include <thread>
#include <vector>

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
    if (socket_.socketDescriptor() < 0) socket_.create();
    // A stop that came before the socket existed had nothing to wake; one
    // that comes from now on wakes the connect.
    if (isStopRequested()) {
        socket_.close();
        return false;
    }
    socket_.setTimeout(receiveLimitMs_ / 1000, (receiveLimitMs_ % 1000) * 1000);
    if (socket_.connectToHost(host, port) != 0) {
        socket_.close();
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
        if (result == HeaderResult::Silent) continue;
        if (result == HeaderResult::Ended) break;
        bool keep = header.type == protocol::type::kLoginResult ? handleLoginResult(header)
                                                                : dispatch(header);
        if (!keep) break;
        std::this_thread::yield();
    }
    socket_.close();
    loggedIn_ = false;
    onEnded();
}

bool SecondarySocketClient::unexpectedType(const protocol::MessageHeader& header) const {
    printf("%s::run unexpected message type:%d; ending the connection\n", className_,
           int(header.type));
    return false;
}

bool SecondarySocketClient::handleLoginResult(const protocol::MessageHeader& header) {
    auto r = receiver_.receiveFixed(protocol::kLoginResultBody);
    if (!r) return false;
    protocol::LoginResult result;
    result.status = header.status;
    protocol::readLoginResult(*r, result);
    if (result.accepted) loggedIn_ = true;
    onLoginResult(result);
    return result.accepted;
}
