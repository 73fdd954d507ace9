/*
 * Implements a byte stream on a file descriptor with positioned reads and writes, so pos_ alone,
 * not the kernel's file offset, says where the next byte goes. Small writes gather in one buffer
 * covering a contiguous range from bufferStart_; read, seek, size, truncate and close flush it
 * first. Error numbers are kept through fail for lastError.
 */
#include "media/SFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/SafeFile.h"

namespace SIO {

SFileStream::SFileStream(size_t bufferSize) : buffer_(bufferSize) {}

SFileStream::~SFileStream() {
    close();
}

bool SFileStream::fail(int error) {
    // An error number of 0 becomes EIO, because lastError uses 0 for no failure.
    error_ = error ? error : EIO;
    return false;
}

bool SFileStream::open(const std::string& path, OpenMode mode) {
    close();
    // Cleared after close, so a failure finishing the previous file is not taken for one of the
    // new file.
    error_ = 0;
    if (mode == OpenMode::kReadExisting) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return fail(errno);
    } else {
        // Never through a link, never into a pipe or a device.
        fd_ = Zu::SafeFile::openForWriting(path, true, true, 0644);
        if (fd_ < 0) {
            const int error = -fd_;
            fd_ = -1;
            return fail(error);
        }
    }
    pos_ = bufferStart_ = 0;
    buffered_ = 0;
    return true;
}

bool SFileStream::close() {
    if (fd_ < 0) return true;
    bool ok = flush();
    // A flush error takes precedence over a close error; the descriptor is given up either way.
    if (::close(fd_) != 0 && ok) ok = fail(errno);
    fd_ = -1;
    buffered_ = 0;
    return ok;
}

bool SFileStream::writeAt(int64_t offset, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::pwrite(fd_, data, length, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return fail(ENOSPC);
        data += n;
        length -= size_t(n);
        offset += n;
    }
    return true;
}

bool SFileStream::flush() {
    if (fd_ < 0) return fail(EBADF);
    if (buffered_ == 0) return true;
    size_t n = buffered_;
    buffered_ = 0;  // what failed to go out is lost either way
    bool ok = writeAt(bufferStart_, buffer_.data(), n);
    // pos_ already counts the buffered bytes and does not move back when the write fails.
    bufferStart_ = pos_;
    return ok;
}

bool SFileStream::write(const void* data, size_t length) {
    if (fd_ < 0) return fail(EBADF);
    if (length == 0) return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // With a 10-byte buffer holding 6, a write of 5 exceeds the 4 free bytes and flushes first. A
    // write of 12 flushes too, so the older bytes go out before it bypasses the buffer.
    if (buffered_ > 0 && length > buffer_.size() - buffered_) {
        if (!flush()) return false;
    }
    if (length >= buffer_.size()) {
        // Too big to collect (or no buffer): straight to the file.
        if (!writeAt(pos_, bytes, length)) return false;
        pos_ += int64_t(length);
        bufferStart_ = pos_;
        return true;
    }
    if (buffered_ == 0) bufferStart_ = pos_;
    std::memcpy(buffer_.data() + buffered_, bytes, length);
    buffered_ += length;
    pos_ += int64_t(length);
    return true;
}

int64_t SFileStream::read(void* out, size_t length) {
    if (fd_ < 0 || !flush()) return -1;
    size_t total = 0;
    auto* bytes = static_cast<uint8_t*>(out);
    while (total < length) {
        ssize_t n = ::pread(fd_, bytes + total, length - total, off_t(pos_));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return -1;
        }
        if (n == 0) break;
        total += size_t(n);
        pos_ += n;
    }
    bufferStart_ = pos_;
    return int64_t(total);
}

int64_t SFileStream::sizeNoFlush() {
    if (fd_ < 0) return -1;
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        fail(errno);
        return -1;
    }
    return int64_t(st.st_size);
}

int64_t SFileStream::size() {
    if (fd_ < 0 || !flush()) return -1;
    return sizeNoFlush();
}

int64_t SFileStream::seek(int64_t offset, Origin origin) {
    if (fd_ < 0 || !flush()) return -1;
    int64_t base = 0;
    if (origin == Origin::kCurrent) {
        base = pos_;
    } else if (origin == Origin::kEnd) {
        base = sizeNoFlush();
        if (base < 0) return -1;
    }
    // Checked before adding, so the sum cannot overflow: with base 100, offset -101 is refused and
    // -100 gives 0.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base)) {
        fail(EINVAL);
        return -1;
    }
    pos_ = base + offset;
    bufferStart_ = pos_;
    return pos_;
}

bool SFileStream::truncate(int64_t size) {
    if (fd_ < 0) return fail(EBADF);
    if (size < 0) return fail(EINVAL);
    // The cut goes ahead even after a failed flush, which has already emptied the buffer, so the
    // lost bytes cannot reappear later.
    flush();
    if (::ftruncate(fd_, off_t(size)) != 0) return fail(errno);
    return true;
}

}  // namespace SIO
