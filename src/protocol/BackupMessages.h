#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/ByteIO.h"

// The answers that the recorder sends on the backup connection (port + 4) to
// the backup requests of the command connection (139 list, 141 file), and the
// texts the backup connection reports.
namespace protocol {

namespace type {
constexpr uint8_t kBackupList = 140;  // file list answer
constexpr uint8_t kBackupFile = 142;  // file answer
}  // namespace type

// Bytes after the 2-byte header of the fixed parts.
constexpr size_t kBackupListBody = 6;    // 2 not read, 3 status, 4..7 count
constexpr size_t kBackupEntrySize = 21;  // one file entry of a list answer
constexpr size_t kBackupFileBody = 18;   // status, ids, data and index lengths

// The data and index parts are handed on in chunks of at most this many bytes.
constexpr size_t kBackupChunk = 4096;
// The most file entries one list answer may announce; a larger count ends the
// connection (it cannot be followed without reading every entry).
constexpr uint64_t kBackupListCapacity = 100000;
// The backup connection's wait limit: a part that does not arrive within it
// ends the connection.
constexpr int kBackupReceiveMs = 2000;

// The status byte of both answers: 1 the recorder is in backup mode, 2 in
// search mode ("busy"), anything else normal.
constexpr uint8_t kBackupStatusBackupMode = 1;
constexpr uint8_t kBackupStatusSearchMode = 2;

// One recording file of a list answer.
struct BackupEntry {
    uint32_t id1 = 0;    // 4 decimal digits in file names
    uint32_t id2 = 0;    // 8 decimal digits in file names
    uint32_t start = 0;  // seconds since 1970
    uint32_t end = 0;
    uint32_t size = 0;  // bytes of the data part
    bool operator==(const BackupEntry&) const = default;
};

struct BackupListHeader {
    uint8_t status = 0;
    uint32_t count = 0;
};

// The fixed part of a file answer; the data part and then the index part
// follow when the status is normal.
struct BackupFileHeader {
    uint8_t status = 0;
    uint32_t id1 = 0;
    uint32_t id2 = 0;
    uint32_t dataLength = 0;
    uint32_t indexLength = 0;
};

bool readBackupListHeader(Zu::ByteReader& r, BackupListHeader& out);
bool readBackupEntry(Zu::ByteReader& r, BackupEntry& out);
bool readBackupFileHeader(Zu::ByteReader& r, BackupFileHeader& out);

// True for the two busy states, in which no entries and no parts follow.
inline bool isBackupBusy(uint8_t status) {
    return status == kBackupStatusBackupMode || status == kBackupStatusSearchMode;
}

namespace text {
constexpr const char* kServerBackupMode = "Server Backup Mode";
constexpr const char* kServerSearchMode = "Server Search Mode";
constexpr const char* kNoData = "No Data!";
constexpr const char* kListDone = "Done.";
constexpr const char* kFailedToReceive = "Failed to receive";
constexpr const char* kFailedToReceiveData = "Failed to receive data";
constexpr const char* kFailedToReceiveIndex = "Failed to receive idx";
constexpr const char* kFailedToLogin = "Failed to login";
// "Server Backup Mode" or "Server Search Mode" for the busy states, else null.
const char* backupBusy(uint8_t status);
}  // namespace text

}  // namespace protocol
