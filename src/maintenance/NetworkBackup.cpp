#include "maintenance/NetworkBackup.h"

#include <cstdio>

#include "foundation/SafeFile.h"
#include "maintenance/BackupFileNames.h"
#include "maintenance/MaintenanceTexts.h"
#include "maintenance/TextFormat.h"

namespace maintenance {

namespace {

// Rounds down, so 100 appears only when the whole is reached: 999 of 1000 gives 99. More bytes
// than announced stay at 100, and a whole of 0 gives 0.
int percent(uint64_t part, uint64_t whole) {
    if (whole == 0) return 0;
    const uint64_t p = part >= whole ? 100 : part * 100 / whole;
    return int(p);
}

}  // namespace

NetworkBackup::NetworkBackup(BackupPort& port, const std::string& serverName, Observer& observer)
    : port_(port), serverName_(serverName), observer_(observer) {}

NetworkBackup::~NetworkBackup() {
    detach();
}

bool NetworkBackup::attach() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (attached_) return true;
    }
    if (!port_.bind(*this)) return false;
    std::lock_guard<std::mutex> guard(lock_);
    attached_ = true;
    return true;
}

void NetworkBackup::detach() {
    {
        // The lock is given up before unbind(): that call waits for a running hook, and the hook
        // may be waiting for this same lock.
        std::lock_guard<std::mutex> guard(lock_);
        if (!attached_) return;
        attached_ = false;
    }
    // Waits for a hook of this job that is running; none runs afterwards.
    port_.unbind(*this);
}

// Call without lock_: an observer may ask for phase() or progress(), which take the same
// non-recursive mutex. The calls run in the order they were queued.
void NetworkBackup::flush(Emits& emits) {
    for (auto& e : emits)
        e();
    emits.clear();
}

NetworkBackup::Phase NetworkBackup::phase() const {
    std::lock_guard<std::mutex> guard(lock_);
    return phase_;
}

std::vector<protocol::BackupEntry> NetworkBackup::entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

BackupProgress NetworkBackup::progress() const {
    std::lock_guard<std::mutex> guard(lock_);
    BackupProgress p;
    p.files = fileCount_;
    // The file being received is still in pending_, hence the + 1: with 3 files and 2 pending it
    // is file 2.
    p.file = phase_ == Phase::Transferring ? fileCount_ - pending_.size() + 1 : 0;
    p.filePercent = percent(fileWritten_, fileLength_);
    p.overallPercent = percent(written_, total_);
    p.written = written_;
    p.total = total_;
    return p;
}

bool NetworkBackup::search(bool daylight, uint32_t start, uint32_t end) {
    Emits emits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ != Phase::Idle) return false;
        entries_.clear();
        if (!port_.isBackupConnected()) {
            const std::string why = notOpenText(port_.backupProblem());
            emits.push_back([this, why] { observer_.backupReport(why); });
        } else {
            // Before the request goes out: the answer may come at once.
            phase_ = Phase::Listing;
        }
    }
    if (!emits.empty()) {
        flush(emits);
        return false;
    }
    if (port_.sendSearch(daylight ? 1 : 0, start, end)) return true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ == Phase::Listing) phase_ = Phase::Idle;
    }
    observer_.backupReport(text::kBackupRequestNotSent);
    return false;
}

bool NetworkBackup::start(const std::vector<protocol::BackupEntry>& pending,
                          const std::string& folder) {
    Emits emits;
    bool ok = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ != Phase::Idle || pending.empty()) return false;
        if (!port_.isBackupConnected()) {
            const std::string why = notOpenText(port_.backupProblem());
            emits.push_back([this, why] { observer_.backupReport(why); });
        } else {
            pending_.assign(pending.begin(), pending.end());
            fileCount_ = pending.size();
            folder_ = folder;
            total_ = 0;
            for (const auto& e : pending)
                total_ += e.size;
            written_ = 0;
            phase_ = Phase::Transferring;
            ok = openFirstLocked(emits);
        }
    }
    flush(emits);
    return ok;
}

void NetworkBackup::end(bool sendEnd) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        data_.abandon();
        index_.abandon();
        pending_.clear();
        // With this cleared, parts of the current answer that still arrive are dropped by the
        // hooks.
        receiving_ = false;
        phase_ = Phase::Idle;
    }
    if (sendEnd) port_.sendEnd();
}

bool NetworkBackup::openFirstLocked(Emits& emits) {
    data_.abandon();
    index_.abandon();
    receiving_ = false;
    fileLength_ = 0;
    fileWritten_ = 0;
    const protocol::BackupEntry entry = pending_.front();
    const time_t now = clock_();
    const std::string dataName = backupFileName(serverName_, entry.id1, entry.id2, "dat");
    // "[PATH] Can not create the backup data file. (why)".
    auto cannotCreate = [](const BackupFile& file) {
        return formatText(text::kCannotCreate, file.path()) + " (" +
               Zu::SafeFile::errorText(file.error()) + ")";
    };
    if (!data_.open(folder_, dataName, now)) {
        failLocked(cannotCreate(data_), emits);
        return false;
    }
    const std::string indexName = backupFileName(serverName_, entry.id1, entry.id2, "idx");
    if (!index_.open(folder_, indexName, now)) {
        failLocked(cannotCreate(index_), emits);
        return false;
    }
    if (!port_.sendFileRequest(entry.id1, entry.id2)) {
        failLocked(text::kBackupRequestNotSent, emits);
        return false;
    }
    fileLength_ = entry.size;
    progressLocked(emits);
    return true;
}

void NetworkBackup::failLocked(const std::string& text, Emits& emits) {
    data_.abandon();
    index_.abandon();
    pending_.clear();
    receiving_ = false;
    phase_ = Phase::Idle;
    // The text is captured by value because the call runs in flush(), when the caller's string may
    // be gone.
    emits.push_back([this, text] { observer_.backupReport(text); });
}

void NetworkBackup::progressLocked(Emits& emits) {
    BackupProgress p;
    p.files = fileCount_;
    p.file = fileCount_ - pending_.size() + 1;
    p.filePercent = percent(fileWritten_, fileLength_);
    p.overallPercent = percent(written_, total_);
    p.written = written_;
    p.total = total_;
    emits.push_back([this, p] { observer_.backupProgress(p); });
}

// Backup connection thread.
void NetworkBackup::onBackupReport(const std::string& text) {
    Emits emits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ == Phase::Transferring) {
            // These two belong to a search, so they leave the transfer running; another text ends
            // it as a failure.
            if (text == protocol::text::kListDone || text == protocol::text::kNoData) {
                printf("NetworkBackup::onBackupReport a list answer during a transfer: %s\n",
                       text.c_str());
                return;
            }
            failLocked(text, emits);
        } else {
            // Entries received so far stay in entries_ until the next search() that starts from
            // Idle clears them.
            phase_ = Phase::Idle;
            emits.push_back([this, text] { observer_.backupReport(text); });
        }
    }
    flush(emits);
}

// Backup connection thread.
void NetworkBackup::onBackupEntry(const protocol::BackupEntry& entry, uint32_t count,
                                  uint32_t number) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ != Phase::Listing) return;
        entries_.push_back(entry);
    }
    observer_.backupEntry(entry, percent(number, count));
}

// Backup connection thread.
void NetworkBackup::onBackupFileBegin(const protocol::BackupFileHeader& header) {
    std::lock_guard<std::mutex> guard(lock_);
    receiving_ = phase_ == Phase::Transferring && !pending_.empty() && data_.isOpen() &&
                 index_.isOpen() && pending_.front().id1 == header.id1 &&
                 pending_.front().id2 == header.id2;
    if (!receiving_) {
        // An answer to a request of an earlier backup: its bytes are dropped.
        printf("NetworkBackup::onBackupFileBegin file %u-%u was not asked for; dropped\n",
               header.id1, header.id2);
        return;
    }
    // From here the file's share is measured against the header's length, while total_ keeps the
    // sizes from the list; percent() caps either share if they disagree.
    fileLength_ = header.dataLength;
    fileWritten_ = 0;
}

// Backup connection thread.
void NetworkBackup::onBackupData(const uint8_t* bytes, size_t length, uint32_t, uint32_t) {
    Emits emits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!receiving_) return;
        if (!data_.append(bytes, length)) {
            failLocked(text::kDataBackupFailed, emits);
        } else {
            // The observer is called only when a whole percent changes. With a file of 1 000 000
            // bytes arriving in pieces of 4 000, the first two pieces leave its share at 0 and the
            // third, at 12 000 bytes, makes it 1.
            const int fileBefore = percent(fileWritten_, fileLength_);
            const int overallBefore = percent(written_, total_);
            written_ += length;
            fileWritten_ += length;
            if (percent(fileWritten_, fileLength_) != fileBefore ||
                percent(written_, total_) != overallBefore)
                progressLocked(emits);
        }
    }
    flush(emits);
}

// Backup connection thread.
void NetworkBackup::onBackupIndex(const uint8_t* bytes, size_t length, uint32_t, uint32_t) {
    Emits emits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!receiving_) return;
        if (!index_.append(bytes, length)) failLocked(text::kIndexBackupFailed, emits);
    }
    flush(emits);
}

// Backup connection thread.
void NetworkBackup::onBackupFileDone(const protocol::BackupFileHeader&) {
    Emits emits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!receiving_) return;
        receiving_ = false;
        if (!data_.finish()) {
            failLocked(text::kDataBackupFailed, emits);
        } else if (!index_.finish()) {
            failLocked(text::kIndexBackupFailed, emits);
        } else {
            const protocol::BackupEntry entry = pending_.front();
            const std::string dataPath = data_.path();
            const std::string indexPath = index_.path();
            emits.push_back([this, entry, dataPath, indexPath] {
                observer_.backupFileSaved(entry, dataPath, indexPath);
            });
            pending_.pop_front();
            if (!pending_.empty()) {
                openFirstLocked(emits);
            } else {
                // Done: the bars stay full beside "Backup done.".
                BackupProgress done;
                done.file = done.files = fileCount_;
                done.filePercent = done.overallPercent = 100;
                done.written = written_;
                done.total = total_;
                phase_ = Phase::Idle;
                emits.push_back([this, done] {
                    observer_.backupProgress(done);
                    observer_.backupReport(text::kBackupDone);
                });
            }
        }
    }
    flush(emits);
}

std::string NetworkBackup::notOpenText(const ServerSession::LinkProblem& problem) {
    if (problem.refused) return protocol::text::kFailedToLogin;
    if (problem.cause.empty()) return text::kNoBackupConnection;
    std::string t = text::kNoBackupConnection;
    t.pop_back();  // the full stop
    return t + ": " + problem.cause;
}

// Backup connection thread.
void NetworkBackup::onBackupEnded(const std::string& cause) {
    Emits emits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A connection that ended between the parts of a request has not
        // reported it yet.
        if (phase_ != Phase::Idle) {
            std::string why = protocol::text::kFailedToReceive;
            if (!cause.empty()) why += ": " + cause;
            failLocked(why, emits);
        }
    }
    emits.push_back([this] { observer_.backupConnectionEnded(); });
    flush(emits);
}

// Command connection thread.
void NetworkBackup::onBackupClosed() {
    // No lock is needed, as observer_ is a reference fixed at construction; the phase does not
    // change here.
    observer_.backupClosedByRecorder();
}

}  // namespace maintenance
