/*
 * Writes one JSON line per message to a file shared by all threads. The public record functions
 * differ only in where type, status and size come from; they meet in write(), which blanks the
 * password, makes the hex text and appends the line under lock_. While no file is open, records
 * are dropped silently.
 */
#include "dvrsim/Journal.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "dvrsim/Messages.h"

namespace dvrsim {

const char* connName(ConnKind kind) {
    switch (kind) {
        case ConnKind::Command:
            return "command";
        case ConnKind::Live:
            return "live";
        case ConnKind::Audio:
            return "audio";
        case ConnKind::Event:
            return "event";
        case ConnKind::Backup:
            return "backup";
        case ConnKind::Discovery:
            return "discovery";
    }
    return "?";
}

Journal::Journal() : start_(std::chrono::steady_clock::now()) {}

Journal::~Journal() {
    std::lock_guard<std::mutex> guard(lock_);
    if (file_) fclose(file_);
    file_ = nullptr;
}

bool Journal::open(const std::string& path, std::string* error) {
    // "a" adds to an existing journal; "e" closes the descriptor on exec, so child programs do not
    // inherit it.
    FILE* f = fopen(path.c_str(), "ae");
    if (!f) {
        if (error)
            *error = std::string("cannot open the journal '") + path + "': " + strerror(errno);
        return false;
    }
    // The new file is already open at this point, so a failed open() leaves the previous journal
    // in use.
    std::lock_guard<std::mutex> guard(lock_);
    if (file_) fclose(file_);
    file_ = f;
    return true;
}

bool Journal::isOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return file_ != nullptr;
}

void Journal::record(ConnKind conn, Direction dir, const uint8_t* data, size_t size) {
    // A message too short to have a type or status byte is recorded with 0 for it.
    const int type = size > 0 ? data[0] : 0;
    const int status = size > 1 ? data[1] : 0;
    recordPart(conn, dir, type, status, size, data, size);
}

void Journal::recordPart(ConnKind conn, Direction dir, int type, int status, uint64_t size,
                         const uint8_t* head, size_t headSize) {
    write(conn, dir, type, status, size, head, headSize, std::string());
}

void Journal::recordUpgradePart(int part, uint64_t size, const uint8_t* head, size_t headSize,
                                const std::string& sha256) {
    // The extra text goes in right after the head value, so it brings its own leading comma.
    write(ConnKind::Command, Direction::In, 0, part, size, head, headSize,
          ", \"sha256\": \"" + sha256 + "\"");
}

void Journal::write(ConnKind conn, Direction dir, int type, int status, uint64_t size,
                    const uint8_t* head, size_t headSize, const std::string& extra) {
    {
        // Spares the copying and hex work when there is no journal. The lock is let go again, so
        // that threads do not wait for each other's formatting.
        std::lock_guard<std::mutex> guard(lock_);
        if (!file_) return;
    }
    const size_t n = headSize < 64 ? headSize : 64;
    // The password is blanked in this copy; the caller's buffer stays as it is.
    std::vector<uint8_t> shown(head, head + n);
    // A login request carries the password in clear at bytes 22..41.
    if (type == msg::kLogin)
        for (size_t i = 22; i < 42 && i < shown.size(); ++i)
            shown[i] = 0;
    const std::string hex = msg::hexHead(shown.data(), shown.size());

    std::lock_guard<std::mutex> guard(lock_);
    // Checked again, because the lock was free in between and file_ may have changed.
    if (!file_) return;
    // Read under the lock, so that the lines of several connections' threads
    // keep their times in order.
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    fprintf(file_,
            "{\"t\": %.6f, \"conn\": \"%s\", \"dir\": \"%s\", \"type\": %d, \"status\": %d, "
            "\"size\": %llu, \"head\": \"%s\"%s}\n",
            t, connName(conn), dir == Direction::In ? "in" : "out", type, status,
            static_cast<unsigned long long>(size), hex.c_str(), extra.c_str());
    // Flushed line by line, so that the file is up to date even if the process ends abruptly.
    fflush(file_);
}

}  // namespace dvrsim
