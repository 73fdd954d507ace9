/*
 * Carries one backup file through open, append and finish, with the descriptor fd_ as shared
 * state: append and finish return false while it is negative. open settles the target name and
 * creates the partial file, append adds bytes to it, and finish syncs and closes it before the
 * rename. abandon runs at the start of open and in the destructor, so an object can be opened
 * again without leaking a descriptor.
 */
#include "maintenance/BackupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/SafeFile.h"
#include "maintenance/BackupFileNames.h"

namespace maintenance {

namespace {

constexpr int kMaxVariants = 1000;

// lstat does not follow links, so a link whose target is missing still counts as a taken name.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

BackupFile::~BackupFile() {
    abandon();
}

bool BackupFile::open(const std::string& folder, const std::string& fileName, time_t now) {
    abandon();
    renamedOld_.clear();
    written_ = 0;
    error_ = 0;
    std::string name = fileName;
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // A link (or a folder, a pipe) under the file's name is left alone: the
    // backup never writes through one nor moves it aside.
    if (const int refusal = Zu::SafeFile::writeRefusal(dir + name)) {
        path_ = dir + name;
        partialPath_.clear();
        error_ = refusal;
        printf("BackupFile::open %s: %s\n", path_.c_str(),
               Zu::SafeFile::errorText(refusal).c_str());
        return false;
    }
    if (exists(dir + name)) {
        // The older file keeps its bytes under the date-time prefix.
        const std::string prefixed = backupDatePrefix(now) + name;
        int rc = EEXIST;
        // Only EEXIST leads to the next variant; any other error ends the loop at once, since
        // another name would not cure it.
        for (int n = 1; n <= kMaxVariants && rc == EEXIST; ++n) {
            const std::string target = dir + (n == 1 ? prefixed : uniqueVariant(prefixed, n));
            rc = Zu::SafeFile::renameNoReplace(dir + name, target);
            if (rc == 0) renamedOld_ = target;
        }
        if (rc != 0) {
            printf("BackupFile::open cannot rename %s%s: %s; the new file takes another name\n",
                   dir.c_str(), name.c_str(), strerror(rc));
            // This looks ahead only: if the chosen name is taken by the time finish runs, finish
            // tries further variants.
            for (int n = 2; n <= kMaxVariants && exists(dir + name); ++n)
                name = uniqueVariant(fileName, n);
        }
    }
    path_ = dir + name;
    for (int n = 0; n <= kMaxVariants; ++n) {
        partialPath_ = n == 0 ? path_ + ".part" : path_ + "." + std::to_string(n) + ".part";
        // O_EXCL turns a taken partial name into EEXIST, so a file left by an earlier run is
        // neither opened nor truncated.
        fd_ = ::open(partialPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        error_ = errno;
        printf("BackupFile::open cannot create %s: %s\n", partialPath_.c_str(), strerror(error_));
        return false;
    }
    return true;
}

bool BackupFile::append(const uint8_t* bytes, size_t size) {
    if (fd_ < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        // A signal that arrives before any byte moved only repeats the call; a short write goes
        // round again with the pointer moved on.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            printf("BackupFile::append %s: %s\n", partialPath_.c_str(),
                   n < 0 ? strerror(errno) : "nothing written");
            return false;
        }
        bytes += n;
        size -= size_t(n);
        written_ += uint64_t(n);
    }
    return true;
}

bool BackupFile::finish() {
    if (fd_ < 0) return false;
    const bool synced = fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // Reset even when the sync or close failed, so that a later abandon neither closes the number
    // again nor removes the partial file.
    fd_ = -1;
    if (!synced || !closed) {
        printf("BackupFile::finish %s could not be written to disk\n", partialPath_.c_str());
        return false;
    }
    const std::string wanted = path_;
    int rc = EEXIST;
    for (int n = 1; n <= kMaxVariants && rc == EEXIST; ++n) {
        const std::string target = n == 1 ? wanted : uniqueVariant(wanted, n);
        rc = Zu::SafeFile::renameNoReplace(partialPath_, target);
        if (rc == 0) path_ = target;
    }
    if (rc != 0) {
        printf("BackupFile::finish cannot name %s: %s\n", partialPath_.c_str(), strerror(rc));
        return false;
    }
    partialPath_.clear();
    return true;
}

void BackupFile::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (written_ == 0) unlink(partialPath_.c_str());
}

}  // namespace maintenance
