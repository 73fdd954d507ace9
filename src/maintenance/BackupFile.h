#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace maintenance {

// One file of a backup (the data part or the index part of one recording),
// written so that nothing that looks whole is ever left half written and no
// older file is ever truncated:
// - a symbolic link (or a folder, a pipe) under the name is refused, untouched;
// - an existing file of the name is first renamed to "[YYYY-MM-DD_hh-mm-ss]_NAME"
//   (a taken name gets a unique suffix "_2", "_3", ...; when the rename fails,
//   the new file takes such a suffix instead);
// - the bytes go to "NAME.part" (created new; a taken partial name gets a
//   number) and finish() gives that file its name after it reached the disk;
// - abandon() removes an empty partial file and keeps one with bytes under its
//   partial name.
// One thread at a time.
class BackupFile {
  public:
    BackupFile() = default;
    ~BackupFile();  // abandon
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    // False when the partial file cannot be created (nothing is left behind
    // but a renamed older file).
    bool open(const std::string& folder, const std::string& fileName, time_t now);
    // False when not all bytes were written.
    bool append(const uint8_t* bytes, size_t size);
    // False when the bytes could not be made durable or the file named; the
    // partial file then stays.
    bool finish();
    void abandon();

    bool isOpen() const { return fd_ >= 0; }
    // The file's name in the folder (final once finish succeeded).
    const std::string& path() const { return path_; }
    const std::string& partialPath() const { return partialPath_; }
    // Where an older file of the same name went; empty when there was none.
    const std::string& renamedOld() const { return renamedOld_; }
    uint64_t written() const { return written_; }
    // Why the last open failed (an errno value; ELOOP: the name is a link).
    int error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
    std::string path_;
    std::string partialPath_;
    std::string renamedOld_;
    uint64_t written_ = 0;
};

}  // namespace maintenance
