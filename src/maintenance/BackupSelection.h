#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/BackupMessages.h"

namespace maintenance {

// The rows of the backup dialog's file list and what is ticked: the total of
// the ticked files in 64-bit bytes (shown in MiB: whole when it is a whole
// number, else to two decimals, so that 40 KiB + 1 MiB reads 1.04 and not 1),
// and whether Start may be pressed (whenever a row is ticked — a file under
// 1 MiB can be backed up too). One thread (the dialog's).
class BackupSelection {
  public:
    void clear();
    void add(const protocol::BackupEntry& entry);

    size_t size() const { return rows_.size(); }
    const protocol::BackupEntry& entry(size_t row) const { return rows_[row].entry; }
    bool isTicked(size_t row) const { return row < rows_.size() && rows_[row].ticked; }
    // False for a row that does not exist.
    bool setTicked(size_t row, bool ticked);
    bool toggle(size_t row) { return setTicked(row, !isTicked(row)); }
    void tickAll(bool ticked);

    uint64_t totalBytes() const { return totalBytes_; }
    uint64_t totalMiB() const { return totalBytes_ >> 20; }
    // The total label's text: the MiB ("4", "1.04", "0.01" for 5000 bytes),
    // empty while the list is empty.
    std::string totalText() const;
    bool anyTicked() const { return ticked_ > 0; }

    // The ticked entries in list order.
    std::vector<protocol::BackupEntry> pending() const;

    // The texts of a row: start and end time.
    std::string startText(size_t row) const;
    std::string endText(size_t row) const;

  private:
    struct Row {
        protocol::BackupEntry entry;
        bool ticked = false;
    };
    std::vector<Row> rows_;
    uint64_t totalBytes_ = 0;
    size_t ticked_ = 0;
};

}  // namespace maintenance
