/*
 * Listens on five ports in a row, one per kind of connection, and hands every accepted descriptor
 * to the Recorder. listen() has to succeed before the thread starts, because run() polls the
 * sockets it opened. stop() interrupts them and sets the stop request, and the destructor closes
 * them only after the thread has ended.
 */
#include "dvrsim/Acceptor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "dvrsim/Journal.h"
#include "dvrsim/Recorder.h"

namespace dvrsim {

namespace {

// The index is the port's offset from the base, so Backup is at base + 4.
constexpr ConnKind kKinds[5] = {ConnKind::Command, ConnKind::Live, ConnKind::Audio, ConnKind::Event,
                                ConnKind::Backup};
constexpr int kPortTries = 200;

}  // namespace

Acceptor::Acceptor(Recorder& recorder) : recorder_(recorder) {}

Acceptor::~Acceptor() {
    stop();
    wait();
    closeAll();
}

void Acceptor::closeAll() {
    for (auto& s : servers_)
        s.close();
}

bool Acceptor::listen(const std::string& host, int port, std::string* error) {
    // With port 0 the system picks the base, and a new one is tried when a neighbour is taken. A
    // given port gets one try.
    for (int attempt = 0; attempt < (port == 0 ? kPortTries : 1); ++attempt) {
        closeAll();
        if (servers_[0].listen(host, port) != 0) break;
        const int base = servers_[0].port();
        bool ok = base + 4 <= 65535;
        for (int i = 1; ok && i < 5; ++i)
            ok = servers_[size_t(i)].listen(host, base + i) == 0;
        if (ok) {
            basePort_ = base;
            // A recorder without its backup service: the port was free a
            // moment ago and nothing answers on it now.
            if (!recorder_.scenario().backup.listen) servers_[4].close();
            return true;
        }
    }
    closeAll();
    *error = port == 0 ? "cannot find five free ports in a row on " + host
                       : "cannot listen on " + host + " at ports " + std::to_string(port) + " to " +
                             std::to_string(port + 4);
    return false;
}

void Acceptor::stop() {
    for (auto& s : servers_)
        s.interrupt();
    Zu::Thread::stop();
}

void Acceptor::run() {
    while (!isStopRequested()) {
        struct pollfd fds[5];
        for (size_t i = 0; i < 5; ++i)
            fds[i] = {servers_[i].descriptor(), POLLIN, 0};
        // The timeout lets finished connections be reaped while no new ones arrive.
        const int rc = ::poll(fds, 5, 200);
        if (isStopRequested()) break;
        if (rc < 0 && errno != EINTR) break;
        for (size_t i = 0; rc > 0 && i < 5; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            const int fd = servers_[i].accept(0);
            if (fd >= 0) recorder_.adopt(kKinds[i], fd);
        }
        recorder_.reap();
    }
}

}  // namespace dvrsim
