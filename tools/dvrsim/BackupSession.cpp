/*
 * Answers backup list and file requests one at a time on the connection's own thread. Other
 * threads hand requests over through queueRequest(); serve() takes them in order and answer()
 * picks the list or file path after the planned delay. A false result from any answer travels back
 * to serve() and ends the connection. File answers are streamed in pieces, so that a planned pause
 * or cut can fall on an exact data byte.
 */
#include "dvrsim/BackupSession.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "dvrsim/BackupArchive.h"
#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

namespace {

constexpr int kPollMs = 20;
constexpr size_t kPiece = 65536;  // bytes of a file answer written at a time

}  // namespace

BackupSession::BackupSession(Recorder& recorder, int fd)
    : Connection(recorder, ConnKind::Backup, fd) {}

// The thread has to finish before requests_ and lock_ are destroyed, so the base destructor would
// be too late for this.
BackupSession::~BackupSession() {
    stop();
    wait();
}

void BackupSession::queueRequest(const std::vector<uint8_t>& request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
}

void BackupSession::serve() {
    const std::shared_ptr<SessionGroup> group = loginSecondary();
    if (!group) return;
    while (!isStopRequested() && !group->ended()) {
        std::vector<uint8_t> request;
        {
            // The lock covers only the removal. Answering happens without it, so a slow or stalled
            // answer does not block queueRequest().
            std::lock_guard<std::mutex> guard(lock_);
            if (!requests_.empty()) {
                request = std::move(requests_.front());
                requests_.pop_front();
            }
        }
        // An empty vector stands for "nothing queued", which also guarantees that answer() can
        // read request[0].
        if (request.empty()) {
            if (!idle(kPollMs)) return;
            continue;
        }
        if (!answer(request)) return;
    }
}

bool BackupSession::answer(const std::vector<uint8_t>& request) {
    const BackupPlan& plan = recorder_.scenario().backup;
    if (plan.answerDelay > 0) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(plan.answerDelay);
        // Waiting in short idle() steps lets the delay end early when the connection is to close.
        while (std::chrono::steady_clock::now() < end)
            if (!idle(kPollMs)) return false;
    }
    return request[0] == msg::kBackupSearch ? answerList(request) : answerFile(request);
}

bool BackupSession::answerList(const std::vector<uint8_t>& request) {
    const BackupPlan& plan = recorder_.scenario().backup;
    // The range sits in bytes 4 to 11, so the request must hold at least 12 bytes.
    Zu::ByteReader r(request.data() + 4, 8);
    const uint32_t from = r.u32be();
    const uint32_t to = r.u32be();
    const std::vector<BackupArchive::File> files = recorder_.archive().between(from, to);
    const uint8_t status = uint8_t(plan.listStatus);
    msg::Bytes m = msg::backupList(status, uint32_t(files.size()));
    // A busy answer carries the count but no entries.
    if (status != 1 && status != 2) {
        Zu::ByteWriter w(m);
        // Each entry takes 21 bytes: one zero byte and five big-endian 32-bit values.
        for (const BackupArchive::File& f : files) {
            w.u8(0);
            w.u32be(f.id1);
            w.u32be(f.id2);
            w.u32be(f.start);
            w.u32be(f.end);
            w.u32be(f.size);
        }
    }
    return link_.send(m);
}

// A partial write counts as failure, since the client could no longer find the part boundaries.
bool BackupSession::write(const uint8_t* data, size_t size) {
    return link_.socket().sendPacket(data, unsigned(size)) == int(size);
}

bool BackupSession::answerFile(const std::vector<uint8_t>& request) {
    const BackupPlan& plan = recorder_.scenario().backup;
    // The ids sit in bytes 3 to 10, one byte earlier than the range of a list request.
    Zu::ByteReader r(request.data() + 3, 8);
    const uint32_t id1 = r.u32be();
    const uint32_t id2 = r.u32be();
    // Counted before any early return, so busy answers and unknown files also advance the number
    // that stallFile and cutFile are compared with. The first request is number 1.
    const int number = ++fileAnswers_;
    const BackupArchive::File* file = recorder_.archive().find(id1, id2);
    const uint8_t status = uint8_t(plan.fileStatus);
    const uint32_t dataLength = file ? file->size : 0;
    const uint32_t indexLength = file ? BackupArchive::indexLength(file->size) : 0;
    const msg::Bytes header = msg::backupFile(status, id1, id2, dataLength, indexLength);
    if (status == 1 || status == 2) return link_.send(header);  // busy: no parts follow
    if (!file) {
        printf("BackupSession::answerFile no file %u-%u; empty parts\n", id1, id2);
        return link_.send(msg::backupFile(status, id1, id2, 0, 0));
    }

    // The header, the data part and the index part, written piece by piece;
    // the journal shows the whole answer (or what went out of it).
    const uint64_t total = uint64_t(header.size()) + dataLength + indexLength;
    // Keeps the first 64 bytes sent as the journal's sample, because the whole answer is never
    // held in memory.
    uint8_t head[64];
    size_t headSize = 0;
    uint64_t sent = 0;
    auto journal = [&](uint64_t size) {
        recorder_.journal().recordPart(kind(), Direction::Out, msg::kBackupFile, status, size, head,
                                       headSize);
    };
    // Sends bytes and adds them to `sent`, header included; a failed write leaves `sent`
    // unchanged.
    auto put = [&](const uint8_t* data, size_t n) {
        for (size_t i = 0; i < n && headSize < sizeof head; ++i)
            head[headSize++] = data[i];
        if (!write(data, n)) return false;
        sent += n;
        return true;
    };
    if (!put(header.data(), header.size())) return false;

    const bool stall = plan.stallFile == number;
    const bool cut = plan.cutFile == number;
    bool stalled = false;
    std::vector<uint8_t> piece(kPiece);
    // The part numbers are those that BackupArchive::content() expects. Pauses and cuts apply to
    // part 1 only.
    for (int part = 1; part <= 2; ++part) {
        const uint64_t length = part == 1 ? dataLength : indexLength;
        uint64_t offset = 0;
        while (offset < length) {
            // A piece is shortened to end exactly at a pause or cut. With stallAt 100000 the
            // pieces are 65536 and 34464 bytes, then the pause, then the rest from offset 100000.
            uint64_t n = length - offset < kPiece ? length - offset : kPiece;
            if (part == 1 && stall && !stalled && offset <= uint64_t(plan.stallAt) &&
                uint64_t(plan.stallAt) < offset + n)
                n = uint64_t(plan.stallAt) - offset;
            if (part == 1 && cut && offset <= uint64_t(plan.cutAt) &&
                uint64_t(plan.cutAt) < offset + n)
                n = uint64_t(plan.cutAt) - offset;
            // n is 0 when the pause or cut lies at the current offset, for example at 0; nothing
            // is written then, and the checks below act at once.
            if (n > 0) {
                BackupArchive::content(part, id1, id2, offset, piece.data(), size_t(n));
                if (!put(piece.data(), size_t(n))) return false;
                offset += n;
            }
            // Tested before the pause, so a cut at the same offset wins. The journal gets the
            // bytes really sent, header included, while the printed count covers data only.
            if (part == 1 && cut && offset == uint64_t(plan.cutAt)) {
                journal(sent);
                printf("BackupSession::answerFile cut after %llu data bytes of %u-%u\n",
                       static_cast<unsigned long long>(offset), id1, id2);
                link_.socket().interrupt();
                return false;
            }
            if (part == 1 && stall && !stalled && offset == uint64_t(plan.stallAt)) {
                // Set before waiting so that the next round, still at this offset, sends on
                // instead of pausing again.
                stalled = true;
                // Shorter than the client's limit for a part: it must wait it out.
                const auto end = std::chrono::steady_clock::now() +
                                 std::chrono::duration<double>(plan.stallSeconds);
                // Sleeping 10 ms at a time keeps a stop request from waiting for the full pause.
                while (std::chrono::steady_clock::now() < end) {
                    if (isStopRequested()) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
    }
    journal(total);
    return true;
}

}  // namespace dvrsim
