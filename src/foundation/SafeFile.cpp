#include "SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace Zu::SafeFile {

namespace {

int failWith(int error) {
    errno = error;
    return error;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable; a folder that cannot be opened or synced
// (some file systems) leaves the file written all the same.
void syncFolder(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAll(int fd, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        written += size_t(n);
    }
    return true;
}

}  // namespace

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int writeRefusal(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;  // a new file (or a folder we cannot see)
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return ENODEV;
    return 0;
}

int writeAtomically(const std::string& path, const std::string& data, mode_t mode) {
    if (path.empty()) return failWith(ENOENT);
    if (const int refusal = writeRefusal(path)) {
        printf("SafeFile::writeAtomically '%s' not written: %s\n", path.c_str(),
               errorText(refusal).c_str());
        return failWith(refusal);
    }
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // 0600, in the target's own folder
    if (fd < 0) return failWith(errno ? errno : EIO);
    int error = 0;
    if (!writeAll(fd, data.data(), data.size())) error = errno;
    if (!error && ::fchmod(fd, mode) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(tmpl.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tmpl.c_str());
        return failWith(error);
    }
    syncFolder(path);
    return 0;
}

int openForWriting(const std::string& path, bool truncate, bool readBack, mode_t mode) {
    // Checked first so that a pipe is never opened (it would wait for a reader).
    if (const int refusal = writeRefusal(path)) return -failWith(refusal);
    const int flags =
        (readBack ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return -failWith(errno);
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = ENODEV;  // swapped in after the check
    } else if (truncate && ::ftruncate(fd, 0) != 0) {
        error = errno;
    } else {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error) {
        ::close(fd);
        return -failWith(error);
    }
    return fd;
}

int readLimited(const std::string& path, uint64_t maxBytes, std::string* data, uint64_t* size) {
    data->clear();
    if (size) *size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failWith(errno);
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = ENODEV;
    } else {
        if (size) *size = uint64_t(st.st_size);
        if (uint64_t(st.st_size) > maxBytes) error = EFBIG;
    }
    if (!error) {
        data->reserve(size_t(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) break;
            // The file may have grown since it was measured.
            if (uint64_t(n) > maxBytes - data->size()) {
                error = EFBIG;
                break;
            }
            data->append(buffer, size_t(n));
        }
    }
    ::close(fd);
    if (error) {
        data->clear();
        return failWith(error);
    }
    return 0;
}

int removeStaleTemporaries(const std::string& path, int olderThanSeconds) {
    const std::string folder = folderOf(path);
    const std::string prefix = nameOf(path) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool pattern = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            pattern = pattern && std::isalnum(static_cast<unsigned char>(name[i]));
        if (!pattern) continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime <= olderThanSeconds) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
            printf("SafeFile::removeStaleTemporaries removed '%s/%s'\n", folder.c_str(),
                   name.c_str());
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

std::string errorText(int error) {
    switch (error) {
        case ELOOP:
            return "it is a symbolic link";
        case EISDIR:
            return "it is a folder";
        case ENODEV:
            return "it is not a regular file";
        case EFBIG:
            return "it is too large";
        default:
            return std::strerror(error);
    }
}

std::string sizeText(uint64_t bytes) {
    constexpr uint64_t kKiB = 1024, kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace Zu::SafeFile
