/*
 * A thread that answers UDP requests: it waits for a datagram, journals it, and replies to valid
 * requests with a description built afresh from the recorder. bind() must succeed before the
 * thread starts, since run() uses the socket without checking it.
 */
#include "dvrsim/Discovery.h"

#include "dvrsim/Messages.h"
#include "dvrsim/Recorder.h"

namespace dvrsim {

Discovery::Discovery(Recorder& recorder) : recorder_(recorder) {}

Discovery::~Discovery() {
    // The thread uses socket_ and recorder_, so it has to be finished before the socket closes.
    stop();
    wait();
    socket_.close();
}

bool Discovery::bind(const std::string& host, int port, std::string* error) {
    if (socket_.create() != 0 || socket_.bind(host, port) != 0) {
        *error = "cannot bind the discovery port " + host + ":" + std::to_string(port);
        socket_.close();
        return false;
    }
    port_ = socket_.localPort();
    // The thread looks for a stop request at least this often.
    socket_.setTimeout(0, 200000);
    return true;
}

void Discovery::run() {
    uint8_t buffer[2048];
    while (!isStopRequested()) {
        const int ready = socket_.waitForIO(true);
        // -2 leads back to the stop check; other negative results end the thread.
        if (ready == -2) continue;
        if (ready < 0) break;
        std::string sender;
        int senderPort = 0;
        const int n = socket_.recvPacket(buffer, int(sizeof buffer), &sender, &senderPort);
        if (n < 0) continue;
        Journal& journal = recorder_.journal();
        // Recorded before the checks below, so that datagrams left unanswered still show in the
        // journal.
        journal.record(ConnKind::Discovery, Direction::In, buffer, size_t(n));
        if (n < 2 || buffer[0] != 1) continue;  // only discovery requests are answered
        if (senderPort == 0 || sender.empty() || sender == "0.0.0.0") continue;
        const msg::Bytes answer = msg::serverDescription(recorder_.description());
        if (socket_.sendTo(answer.data(), int(answer.size()), sender, senderPort) ==
            int(answer.size()))
            journal.record(ConnKind::Discovery, Direction::Out, answer.data(), answer.size());
    }
}

}  // namespace dvrsim
