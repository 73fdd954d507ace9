/*
 * Keeps the listed entries with their tick marks, plus a running byte total and tick count that
 * change only when a mark really flips. tickAll goes through setTicked for that reason, and clear
 * resets all three together.
 */
#include "maintenance/BackupSelection.h"

#include <cstdio>

#include "maintenance/BackupFileNames.h"

namespace maintenance {

void BackupSelection::clear() {
    rows_.clear();
    totalBytes_ = 0;
    ticked_ = 0;
}

void BackupSelection::add(const protocol::BackupEntry& entry) {
    rows_.push_back(Row{entry, false});
}

bool BackupSelection::setTicked(size_t row, bool ticked) {
    if (row >= rows_.size()) return false;
    Row& r = rows_[row];
    // Repeating the same state must not count the size twice.
    if (r.ticked == ticked) return true;
    r.ticked = ticked;
    if (ticked) {
        totalBytes_ += r.entry.size;
        ++ticked_;
    } else {
        totalBytes_ -= r.entry.size;
        --ticked_;
    }
    return true;
}

void BackupSelection::tickAll(bool ticked) {
    for (size_t row = 0; row < rows_.size(); ++row)
        setTicked(row, ticked);
}

std::string BackupSelection::totalText() const {
    if (rows_.empty()) return {};
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    // Also the case of rows with no tick: 0 bytes read "0".
    if (totalBytes_ % kMiB == 0) return std::to_string(totalMiB());
    // Hundredths of a MiB, rounded up: a few kilobytes never read as nothing.
    const uint64_t hundredths = (totalBytes_ * 100 + kMiB - 1) / kMiB;
    char text[32];
    // The padding keeps the zero: 1 MiB + 40 KiB is 1089536 bytes, 103.9 hundredths, rounded up to
    // 104 and shown as "1.04" rather than "1.4".
    snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
             static_cast<unsigned long long>(hundredths % 100));
    return text;
}

std::vector<protocol::BackupEntry> BackupSelection::pending() const {
    std::vector<protocol::BackupEntry> out;
    for (const Row& r : rows_)
        if (r.ticked) out.push_back(r.entry);
    return out;
}

std::string BackupSelection::startText(size_t row) const {
    return row < rows_.size() ? backupTimeText(rows_[row].entry.start) : std::string();
}

std::string BackupSelection::endText(size_t row) const {
    return row < rows_.size() ? backupTimeText(rows_[row].entry.end) : std::string();
}

}  // namespace maintenance
