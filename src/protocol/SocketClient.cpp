#include "protocol/SocketClient.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "foundation/ScopedLock.h"
#include "protocol/MessageTypes.h"

using protocol::HeaderResult;
using protocol::MessageHeader;

namespace {

// Why connecting failed, in words for the user.
std::string connectFailureText(int error, int limitMs) {
    if (error == ETIMEDOUT) return "no answer within " + std::to_string(limitMs / 1000) + " s";
    if (error == 0) return "the connection could not be made";
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

SocketClient::SocketClient()
    : receiver_(socket_, "SocketClient"),
      sender_(socket_),
      payload_(protocol::kSearchDataCapacity, 0) {
    for (size_t i = 0; i < cameraValue_.size(); ++i)
        cameraValue_[i] = uint16_t(configuration_.camera(int(i))->fps);
}

SocketClient::~SocketClient() {
    SocketClient::stop();
    wait();
}

int SocketClient::start(const std::string& host, int port, const std::string& userName,
                        const std::string& password) {
    if (isRunning()) return -1;
    host_ = host;
    port_ = port;
    userName_ = userName;
    password_ = password;
    // Connecting from now on, before the thread has even run: the window
    // asks at once.
    initialising_ = true;
    const int started = Zu::Thread::start();
    if (started != 0) initialising_ = false;
    return started;
}

void SocketClient::stop() {
    Zu::Thread::stop();
    socket_.interrupt();
}

bool SocketClient::isLiveRequested(int channel) const {
    if (channel < 1 || channel > protocol::kMaxChannels) return false;
    return liveRequested_[size_t(channel - 1)].load();
}

uint16_t SocketClient::cameraValue(int index) const {
    if (index < 0 || index >= protocol::kMaxChannels) return 0;
    return cameraValue_[size_t(index)].load();
}

DVR::Config SocketClient::configuration() const {
    Zu::ScopedLock<std::mutex> guard(configLock_);
    return configuration_;
}

std::string SocketClient::configurationText() const {
    Zu::ScopedLock<std::mutex> guard(configLock_);
    return configurationText_;
}

DVR::Config SocketClient::setVideoType(int videoType) {
    Zu::ScopedLock<std::mutex> guard(configLock_);
    configuration_.system.videoType = videoType;
    return configuration_;
}

void SocketClient::setReceiveLimit(int ms) {
    socket_.setTimeout(ms / 1000, (ms % 1000) * 1000);
}

// Runs on the connection's thread.
void SocketClient::run() {
    initialising_ = true;
    channelCount_ = protocol::kMaxChannels;

    std::vector<uint8_t> login;
    if (!protocol::buildLoginRequest(userName_, password_, 0, login)) {
        printf(
            "SocketClient::run user name or password longer than %zu characters; login refused\n",
            protocol::kLoginTextMax);
        connectFailure_ = "the user name or password is longer than " +
                          std::to_string(protocol::kLoginTextMax) + " characters";
        initialising_ = false;
        onConnectFailed();
        return;
    }

    if (socket_.socketDescriptor() < 0) socket_.create();
    setReceiveLimit(limits_.receiveMs);
    if (socket_.connectToHost(host_, port_) != 0) {
        printf("SocketClient::run failed to connect %s:%d\n", host_.c_str(), port_);
        connectFailure_ = connectFailureText(socket_.connectError(), limits_.receiveMs);
        socket_.close();
        onConnectFailed();
        initialising_ = false;
        return;
    }
    if (!sender_.send(login)) {
        printf("SocketClient::run failed to send the login to %s:%d\n", host_.c_str(), port_);
        connectFailure_ = "the login could not be sent";
        stop();
        socket_.close();
        initialising_ = false;
        onConnectFailed();
        return;
    }

    lastReceived_.setNow();
    while (!isStopRequested()) {
        MessageHeader h;
        HeaderResult result = receiver_.receiveHeader(h);
        if (result == HeaderResult::Received) {
            lastReceived_.setNow();
            header_ = h;
            if (!dispatch(h)) break;
            std::this_thread::yield();
            continue;
        }
        if (result == HeaderResult::Ended) break;
        // Silent for a whole wait limit.
        if (probeOutstanding_) {
            printf("SocketClient::run no keep-alive reply from %s:%d\n", host_.c_str(), port_);
            break;
        }
        if (socket_.bytesAvailable() != 0) continue;
        if (!keepAliveCheck()) break;
    }

    socket_.close();
    loggedIn_ = false;
    // A connection that ends before its configuration arrived is no longer
    // connecting: Disconnect and shutdown must see that.
    initialising_ = false;
    onDisconnected();
}

// Connection thread, after a silent wait limit. False ends the connection.
bool SocketClient::keepAliveCheck() {
    if (busy_) return true;  // a first look, without the lock
    Zu::DateTime now;
    now.setNow();
    if (int64_t(now.seconds()) - lastReceived_.seconds() <= limits_.idleSeconds) return true;
    // Decided under the reply lock, and the probe sent while it is held, so
    // that no long request (which marks itself busy under this lock before it
    // is sent) starts between the test and the probe. The send lock is only
    // tried: a message on its way out, or the firmware stream (which holds the
    // send lock when it marks itself busy), is not waited for; the probe then
    // waits for the next silent wait limit.
    Zu::ScopedLock<std::mutex> guard(replyLock_);
    if (busy_) return true;
    switch (sender_.trySend(protocol::headerMessage(protocol::type::kKeepAlive))) {
        case protocol::MessageSender::TryResult::kBusy:
            return true;
        case protocol::MessageSender::TryResult::kFailed:
            printf("SocketClient::run failed to send the keep-alive probe\n");
            return false;
        case protocol::MessageSender::TryResult::kSent:
            break;
    }
    probeOutstanding_ = true;
    return true;
}

// Any thread: marks a long request outstanding before it is sent.
SocketClient::LongRequest SocketClient::beginLongRequest(int limitMs) {
    Zu::ScopedLock<std::mutex> guard(replyLock_);
    LongRequest previous{busy_.load(), socket_.timeoutSeconds(), socket_.timeoutMicroseconds()};
    busy_ = true;
    if (limitMs >= 0) setReceiveLimit(limitMs);
    return previous;
}

// Any thread: undoes beginLongRequest after a failed send.
void SocketClient::endLongRequest(const LongRequest& previous) {
    Zu::ScopedLock<std::mutex> guard(replyLock_);
    busy_ = previous.busy;
    socket_.setTimeout(previous.seconds, previous.microseconds);
}

// Connection thread: the reply to a long request arrived.
void SocketClient::finishLongReply(bool restoreLimit) {
    Zu::ScopedLock<std::mutex> guard(replyLock_);
    busy_ = false;
    if (restoreLimit) setReceiveLimit(limits_.receiveMs);
}

int64_t SocketClient::steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SocketClient::sendRequest(const std::vector<uint8_t>& message) {
    return sender_.send(message);
}

bool SocketClient::sendHeaderOnly(uint8_t type) {
    return sender_.send(protocol::headerMessage(type));
}
