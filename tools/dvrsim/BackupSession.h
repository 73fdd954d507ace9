#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "dvrsim/Connection.h"

namespace dvrsim {

// The backup connection: after its login it answers the backup requests that
// arrive on the command connection of its session — the file list (139 → 140)
// and the files (141 → 142, the data part and then the index part) — from the
// scenario's archive, with its faults (a busy status, a delay before each
// answer, a pause inside a file answer shorter than the client's 2-second
// limit, a cut inside a file answer). The answers are written by this
// connection's thread alone, in the order the requests came.
class BackupSession : public Connection {
  public:
    BackupSession(Recorder& recorder, int fd);
    ~BackupSession() override;

    // Queues a 139 or 141 request (the whole message) for this connection's
    // thread. Any thread.
    void queueRequest(const std::vector<uint8_t>& request);

  protected:
    void serve() override;  // the connection's thread

  private:
    // One answer; false when the connection is to end.
    bool answer(const std::vector<uint8_t>& request);
    bool answerList(const std::vector<uint8_t>& request);
    bool answerFile(const std::vector<uint8_t>& request);
    // Raw bytes of a file answer; false when they could not be written.
    bool write(const uint8_t* data, size_t size);

    std::mutex lock_;
    std::deque<std::vector<uint8_t>> requests_;  // guarded by lock_
    int fileAnswers_ = 0;                        // connection thread
};

}  // namespace dvrsim
