#include "protocol/ServerSearchSocket.h"

#include <cstdio>

#include "foundation/ByteIO.h"
#include "foundation/ScopedLock.h"
#include "protocol/ServerModel.h"

ServerSearchSocket::ServerSearchSocket() = default;

ServerSearchSocket::~ServerSearchSocket() {
    stop();
    wait();
}

int ServerSearchSocket::open(const std::string& localAddress) {
    if (socket_.bind(localAddress, 0) != 0) {
        printf("ServerSearchSocket::open cannot bind %s\n", localAddress.c_str());
        return -1;
    }
    // The worker looks for answers in short waits, so that stop ends it promptly.
    socket_.setTimeout(0, kPollMs * 1000);
    return start();
}

int ServerSearchSocket::scan(const std::string& broadcastAddress, int port) {
    const uint8_t request[protocol::kHeaderSize] = {protocol::type::kDiscoveryRequest, 0};
    // The list is emptied before the request goes out, so that no early answer
    // is lost; a failed send restores it.
    Zu::ScopedLock<std::mutex> guard(listLock_);
    std::vector<Answer> previous;
    previous.swap(answers_);
    int sent = socket_.sendBroadcast(request, sizeof request, port, broadcastAddress);
    if (sent < 0) {
        answers_.swap(previous);
        printf("ServerSearchSocket::scan Network error\n");
        return -1;
    }
    return sent;
}

std::vector<ServerSearchSocket::Answer> ServerSearchSocket::answers() const {
    Zu::ScopedLock<std::mutex> guard(listLock_);
    return answers_;
}

void ServerSearchSocket::stop() {
    Zu::Thread::stop();
    socket_.interrupt();
}

// Worker thread.
void ServerSearchSocket::run() {
    while (!isStopRequested()) {
        int ready = socket_.waitForIO(true);
        if (ready == -2) continue;
        if (ready < 0) break;
        uint8_t buffer[protocol::kDiscoveryAnswerSize] = {};
        Answer answer;
        int n = socket_.recvPacket(buffer, int(sizeof buffer), &answer.address, &answer.senderPort);
        if (n <= 0) continue;
        answer.bytes = size_t(n);
        // The whole zeroed buffer is read: fields beyond a short answer are 0.
        Zu::ByteReader r(buffer, sizeof buffer);
        r.skip(protocol::kHeaderSize);
        protocol::readServerInfo(r, answer.info);
        answer.modelName = protocol::modelName(answer.info.modelCode, answer.info.variant);
        {
            Zu::ScopedLock<std::mutex> guard(listLock_);
            answers_.push_back(answer);
        }
        onAnswer(answer);
    }
}
