#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "maintenance/BackupFile.h"
#include "maintenance/BackupPort.h"
#include "protocol/BackupMessages.h"
#include "protocol/ServerSession.h"

namespace maintenance {

// How far a backup has come: the file being received (1-based) and its
// share, and the data bytes written of all pending files (index bytes do not
// count).
struct BackupProgress {
    size_t file = 0;
    size_t files = 0;
    int filePercent = 0;
    int overallPercent = 0;
    uint64_t written = 0;
    uint64_t total = 0;
};

// One network backup of one recorder, without any window: the file list
// (request 139, the entries of answer 140) and the transfer of the chosen
// files one after the other (request 141; the data and index parts of answer
// 142 written into "NAME-%04d-%08d.dat" and ".idx" in the folder), and the end
// of backup (143).
//
// It is the handler of the backup connection's answers (attach binds it to the
// port); those hooks, and therefore the file writes and most Observer calls,
// run on the backup connection's thread. The operations are called on the
// owner's thread. Reports end whatever was running: after one the job is idle
// (the dialog enables its controls again).
//
// A failed write, a busy answer or a cut connection stops the backup: the
// pending files are dropped, and the file being received keeps the bytes that
// arrived under its partial name ("NAME.dat.part"), never under its own.
class NetworkBackup : public ServerSession::BackupHandler {
  public:
    // Called on the backup connection's thread, or on the owner's thread from
    // inside an operation; never with the job's lock held, so an observer may
    // ask the job for its state (but must not block on the owner's thread).
    class Observer {
      public:
        virtual ~Observer() = default;
        // Entry `number` of `count` of a list answer; progress = number × 100 ÷ count.
        virtual void backupEntry(const protocol::BackupEntry& /*entry*/, int /*progress*/) {}
        virtual void backupProgress(const BackupProgress&) {}
        // Both files of an entry have their names.
        virtual void backupFileSaved(const protocol::BackupEntry& /*entry*/,
                                     const std::string& /*dataPath*/,
                                     const std::string& /*indexPath*/) {}
        // A text for the user ("Done.", "Backup done.", the failures); the job
        // is idle.
        virtual void backupReport(const std::string& /*text*/) {}
        // The recorder answered the end of backup (144).
        virtual void backupClosedByRecorder() {}
        // The backup connection ended.
        virtual void backupConnectionEnded() {}
    };

    NetworkBackup(BackupPort& port, const std::string& serverName, Observer& observer);
    // Detaches (waits for a running hook), then abandons open files.
    ~NetworkBackup() override;

    // Binds the job to the port's backup connection; false when another
    // handler is bound there.
    bool attach();
    void detach();

    // Owner's thread. Asks for the files between start and end (seconds since
    // 1970); the old list is dropped. False (after a report) when the request
    // could not go out or the backup connection is not open.
    bool search(bool daylight, uint32_t start, uint32_t end);
    // Owner's thread. Backs the entries up, in this order, into `folder`.
    // False (after a report) when the first files cannot be created or the
    // request could not go out. An empty list does nothing (false).
    bool start(const std::vector<protocol::BackupEntry>& pending, const std::string& folder);
    // Owner's thread. Drops the pending files (the one being received keeps
    // what arrived under its partial name) and, unless `sendEnd` is false,
    // sends the end of backup (143).
    void end(bool sendEnd = true);

    // State; any thread.
    enum class Phase { Idle, Listing, Transferring };
    Phase phase() const;
    std::vector<protocol::BackupEntry> entries() const;
    BackupProgress progress() const;

    // What the user is told when the backup connection is not open: "Failed
    // to login" after a refusal, else "The backup connection is not open: "
    // and the cause (or "The backup connection is not open." without one).
    static std::string notOpenText(const ServerSession::LinkProblem& problem);

    // The time used for the date-time prefix of renamed files (tests).
    void setClock(std::function<time_t()> clock) { clock_ = std::move(clock); }

  protected:
    // ServerSession::BackupHandler; backup connection thread (onBackupClosed:
    // command connection thread).
    void onBackupReport(const std::string& text) override;
    void onBackupEntry(const protocol::BackupEntry& entry, uint32_t count,
                       uint32_t number) override;
    void onBackupFileBegin(const protocol::BackupFileHeader& header) override;
    void onBackupData(const uint8_t* bytes, size_t length, uint32_t id1, uint32_t id2) override;
    void onBackupIndex(const uint8_t* bytes, size_t length, uint32_t id1, uint32_t id2) override;
    void onBackupFileDone(const protocol::BackupFileHeader& header) override;
    void onBackupEnded(const std::string& cause) override;
    void onBackupClosed() override;

  private:
    using Emits = std::vector<std::function<void()>>;

    // With lock_ held. Opens the first pending file and asks for it; false
    // after queuing the report.
    bool openFirstLocked(Emits& emits);
    // With lock_ held: stops the transfer (files abandoned, pending cleared)
    // and queues the report.
    void failLocked(const std::string& text, Emits& emits);
    void progressLocked(Emits& emits);
    static void flush(Emits& emits);

    BackupPort& port_;
    const std::string serverName_;
    Observer& observer_;
    std::function<time_t()> clock_ = [] { return time(nullptr); };

    mutable std::mutex lock_;
    bool attached_ = false;                       // guarded by lock_
    Phase phase_ = Phase::Idle;                   // guarded by lock_
    std::vector<protocol::BackupEntry> entries_;  // guarded by lock_
    std::deque<protocol::BackupEntry> pending_;   // guarded by lock_
    size_t fileCount_ = 0;                        // guarded by lock_: pending at start
    std::string folder_;                          // guarded by lock_
    uint64_t total_ = 0;                          // guarded by lock_: data bytes expected
    uint64_t written_ = 0;                        // guarded by lock_
    bool receiving_ = false;    // guarded by lock_: the answer for pending_.front() is arriving
    uint32_t fileLength_ = 0;   // guarded by lock_: its data length
    uint64_t fileWritten_ = 0;  // guarded by lock_
    BackupFile data_;           // guarded by lock_
    BackupFile index_;          // guarded by lock_
};

}  // namespace maintenance
