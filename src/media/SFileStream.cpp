#include "media/SFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/ScopedLock.h"

namespace SIO {

namespace {

// Writes all of `length` bytes at `offset`; 0, or the error number.
int writeAll(int fd, int64_t offset, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::pwrite(fd, data, length, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        if (n == 0) return ENOSPC;
        data += n;
        length -= size_t(n);
        offset += n;
    }
    return 0;
}

}  // namespace

// The thread that writes full buffers in the order they were handed over.
class SFileStream::BackgroundWriter {
  public:
    BackgroundWriter(int fd, size_t bufferSize) : fd_(fd), bufferSize_(bufferSize) {}
    ~BackgroundWriter() {
        {
            Zu::ScopedLock guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Queues `length` bytes of `buffer` for `offset` and gives back an empty
    // buffer in its place. Waits while the queue is full. False, with the
    // error, when an earlier write failed: nothing is queued then.
    bool submit(std::vector<uint8_t>& buffer, size_t length, int64_t offset, int* error) {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [&] { return queue_.size() < kQueuedBuffers || error_; });
        if (error_) {
            *error = error_;
            error_ = 0;
            return false;
        }
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread(&BackgroundWriter::run, this);
            } catch (const std::system_error&) {
                lock.unlock();
                *error = writeAll(fd_, offset, buffer.data(), length);
                return *error == 0;
            }
        }
        std::vector<uint8_t> next;
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
        queue_.push_back(Job{std::move(buffer), length, offset});
        buffer = std::move(next);
        buffer.resize(bufferSize_);
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // Waits until everything queued is in the file; the error of a write
    // that failed since the last report, 0 when none.
    int drain() {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
        int e = error_;
        error_ = 0;
        return e;
    }

  private:
    struct Job {
        std::vector<uint8_t> data;
        size_t length;
        int64_t offset;
    };

    // Runs on the writer thread.
    void run() {
        std::unique_lock<std::mutex> lock(lock_);
        while (true) {
            changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return;
            Job job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            int e = writeAll(fd_, job.offset, job.data.data(), job.length);
            lock.lock();
            busy_ = false;
            spare_.push_back(std::move(job.data));
            if (e) {
                // Later data must not land behind a gap: drop what waits.
                if (!error_) error_ = e;
                for (auto& j : queue_)
                    spare_.push_back(std::move(j.data));
                queue_.clear();
            }
            changed_.notify_all();
        }
    }

    const int fd_;
    const size_t bufferSize_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> queue_;                    // guarded by lock_
    std::vector<std::vector<uint8_t>> spare_;  // guarded by lock_
    bool busy_ = false;                        // guarded by lock_; a job is being written
    bool stopping_ = false;                    // guarded by lock_
    int error_ = 0;                            // guarded by lock_; a failure not yet reported
    std::thread thread_;                       // started on the first job
};

SFileStream::SFileStream(size_t bufferSize) : buffer_(bufferSize) {}

SFileStream::~SFileStream() {
    close();
}

bool SFileStream::fail(int error) {
    error_ = error ? error : EIO;
    return false;
}

bool SFileStream::open(const std::string& path, OpenMode mode) {
    close();
    error_ = 0;
    int flags = O_CLOEXEC;
    if (mode == OpenMode::kReadExisting)
        flags |= O_RDONLY;
    else
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) return fail(errno);
    pos_ = bufferStart_ = 0;
    buffered_ = 0;
    if (!buffer_.empty() && mode != OpenMode::kReadExisting)
        writer_ = std::make_unique<BackgroundWriter>(fd_, buffer_.size());
    return true;
}

bool SFileStream::close() {
    if (fd_ < 0) return true;
    bool ok = flush();
    writer_.reset();
    if (::close(fd_) != 0 && ok) ok = fail(errno);
    fd_ = -1;
    buffered_ = 0;
    return ok;
}

bool SFileStream::writeAt(int64_t offset, const uint8_t* data, size_t length) {
    int e = writeAll(fd_, offset, data, length);
    return e ? fail(e) : true;
}

bool SFileStream::handOff() {
    if (buffered_ == 0) return true;
    size_t n = buffered_;
    int64_t at = bufferStart_;
    buffered_ = 0;  // what fails to go out is lost either way
    bufferStart_ = pos_;
    if (!writer_) return writeAt(at, buffer_.data(), n);
    int e = 0;
    return writer_->submit(buffer_, n, at, &e) ? true : fail(e);
}

bool SFileStream::flush() {
    if (fd_ < 0) return fail(EBADF);
    bool ok = handOff();
    if (writer_) {
        int e = writer_->drain();
        if (e && ok) ok = fail(e);
    }
    return ok;
}

bool SFileStream::write(const void* data, size_t length) {
    if (fd_ < 0) return fail(EBADF);
    if (length == 0) return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (buffered_ > 0 && length > buffer_.size() - buffered_) {
        if (!handOff()) return false;
    }
    if (length >= buffer_.size()) {
        // Too big to collect (or no buffer): straight to the file, once what
        // is queued is there, so that the file never has a gap.
        if (!flush() || !writeAt(pos_, bytes, length)) return false;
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
    // What was handed over is waited for; the buffer being filled stays.
    if (writer_) {
        int e = writer_->drain();
        if (e) fail(e);
    }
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
    flush();
    if (::ftruncate(fd_, off_t(size)) != 0) return fail(errno);
    return true;
}

}  // namespace SIO
