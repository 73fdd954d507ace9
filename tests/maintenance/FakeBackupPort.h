/*
 * Plays the maintenance side's backup connection without a socket: each send is kept as one line
 * of text, the message number followed by its arguments, and answers with whatever result the test
 * has set. The handler bound through the port is the way back, and the test calls its hooks
 * directly or lets playFile() do so. One mutex covers the handler and the recorded requests. The
 * connected, problem and sendsSucceed fields are outside it, so a test sets them before other
 * threads use the port.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "maintenance/BackupPort.h"

namespace maintenance_test {

// A backup port that records the requests and lets a test play the backup
// connection by calling the bound handler's hooks.
class FakeBackupPort : public maintenance::BackupPort {
  public:
    bool bind(ServerSession::BackupHandler& h) override {
        std::lock_guard<std::mutex> guard(lock);
        // Binding the same handler again succeeds; a different one is refused until the first has
        // been unbound.
        if (handler && handler != &h) return false;
        handler = &h;
        return true;
    }
    void unbind(ServerSession::BackupHandler& h) override {
        std::lock_guard<std::mutex> guard(lock);
        if (handler == &h) handler = nullptr;
    }
    bool isBackupConnected() const override { return connected; }
    ServerSession::LinkProblem backupProblem() const override { return problem; }
    bool sendSearch(uint8_t daylight, uint32_t start, uint32_t end) override {
        std::lock_guard<std::mutex> guard(lock);
        // The request is recorded before the result is returned, so a send that reports failure
        // shows up in sent() too. A search over the full range without daylight reads "139 0 0
        // 4294967295".
        requests.push_back("139 " + std::to_string(daylight) + " " + std::to_string(start) + " " +
                           std::to_string(end));
        return sendsSucceed;
    }
    bool sendFileRequest(uint32_t id1, uint32_t id2) override {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back("141 " + std::to_string(id1) + " " + std::to_string(id2));
        return sendsSucceed;
    }
    bool sendEnd() override {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back("143");
        return sendsSucceed;
    }
    std::vector<std::string> sent() {
        std::lock_guard<std::mutex> guard(lock);
        return requests;
    }
    ServerSession::BackupHandler* bound() {
        std::lock_guard<std::mutex> guard(lock);
        return handler;
    }

    // Plays one whole file answer (normal status) on the bound handler.
    void playFile(uint32_t id1, uint32_t id2, const std::vector<uint8_t>& data,
                  const std::vector<uint8_t>& index) {
        // bound() has released the mutex by the time the hooks run, so a hook may send or unbind
        // through this port without a deadlock. A handler must be bound before this is called.
        ServerSession::BackupHandler& h = *bound();
        protocol::BackupFileHeader header{0, id1, id2, uint32_t(data.size()),
                                          uint32_t(index.size())};
        h.onBackupFileBegin(header);
        // Pieces hold at most 4096 bytes: 10000 bytes arrive as 4096, 4096 and 1808. An empty
        // vector causes no call at all.
        for (size_t at = 0; at < data.size(); at += 4096)
            h.onBackupData(data.data() + at, std::min<size_t>(4096, data.size() - at), id1, id2);
        for (size_t at = 0; at < index.size(); at += 4096)
            h.onBackupIndex(index.data() + at, std::min<size_t>(4096, index.size() - at), id1, id2);
        h.onBackupFileDone(header);
    }

    bool connected = true;
    ServerSession::LinkProblem problem;
    bool sendsSucceed = true;

  private:
    std::mutex lock;
    ServerSession::BackupHandler* handler = nullptr;
    std::vector<std::string> requests;
};

}  // namespace maintenance_test
