/*
 * Decodes the fixed parts of the backup answers in wire order and gives the busy states their
 * texts.
 */
#include "protocol/BackupMessages.h"

namespace protocol {

bool readBackupListHeader(Zu::ByteReader& r, BackupListHeader& out) {
    r.skip(1);
    out.status = r.u8();
    out.count = r.u32be();
    // Checked once, after the last read; on false, out may be partly filled and must not be used.
    return r.ok();
}

bool readBackupEntry(Zu::ByteReader& r, BackupEntry& out) {
    // One skipped byte and five 32-bit values make the 21 bytes of kBackupEntrySize; the two must
    // stay equal.
    r.skip(1);
    out.id1 = r.u32be();
    out.id2 = r.u32be();
    out.start = r.u32be();
    out.end = r.u32be();
    out.size = r.u32be();
    return r.ok();
}

bool readBackupFileHeader(Zu::ByteReader& r, BackupFileHeader& out) {
    r.skip(1);
    out.status = r.u8();
    out.id1 = r.u32be();
    out.id2 = r.u32be();
    out.dataLength = r.u32be();
    out.indexLength = r.u32be();
    return r.ok();
}

const char* text::backupBusy(uint8_t status) {
    if (status == kBackupStatusBackupMode) return kServerBackupMode;
    if (status == kBackupStatusSearchMode) return kServerSearchMode;
    return nullptr;
}

}  // namespace protocol
