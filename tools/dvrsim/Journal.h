#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace dvrsim {

enum class ConnKind { Command, Live, Audio, Event, Backup, Discovery };
const char* connName(ConnKind kind);  // "command", "live", ...

enum class Direction { In, Out };

// The message journal: one JSON object per line for every message received
// and sent,
//   {"t": 1.234567, "conn": "live", "dir": "out", "type": 26, "status": 0,
//    "size": 10321, "head": "1a00..."}
// with t in seconds since the simulator started and head the hex of the first
// 64 bytes. The password bytes of a login request never reach the journal.
// Every call may come from any thread.
class Journal {
  public:
    Journal();
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens FILE for appending. False with a reason when it cannot be opened.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const;

    // One whole message: type and status are its first two bytes.
    void record(ConnKind conn, Direction dir, const uint8_t* data, size_t size);
    // A message of which only `headSize` bytes are at hand (raw upgrade data,
    // a message cut short on purpose): type, status and size given.
    void recordPart(ConnKind conn, Direction dir, int type, int status, uint64_t size,
                    const uint8_t* head, size_t headSize);
    // The raw bytes of one upgrade file received after a type 103: type 0,
    // status the file (1 firmware, 2 kernel, 3 the third), the bytes that
    // arrived, and the SHA-256 of them as "sha256" (64 hex digits; empty when
    // the file did not arrive whole).
    void recordUpgradePart(int part, uint64_t size, const uint8_t* head, size_t headSize,
                           const std::string& sha256);

  private:
    void write(ConnKind conn, Direction dir, int type, int status, uint64_t size,
               const uint8_t* head, size_t headSize, const std::string& extra);

    const std::chrono::steady_clock::time_point start_;
    mutable std::mutex lock_;
    FILE* file_ = nullptr;  // guarded by lock_
};

}  // namespace dvrsim
