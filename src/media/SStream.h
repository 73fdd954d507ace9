#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace SIO {

// An abstract byte stream with a 64-bit position.
class SStream {
  public:
    enum class OpenMode {
        kReadExisting = 1,  // read an existing file; others may read it too
        kCreate = 2,        // create or truncate, for reading and writing
    };
    enum class Origin { kBegin, kCurrent, kEnd };

    virtual ~SStream() = default;

    virtual bool open(const std::string& path, OpenMode mode) = 0;
    // Flushes, then closes. False when the flush or the close failed.
    virtual bool close() = 0;
    // Up to `length` bytes at the position; the count read, 0 at the end, -1 on error.
    virtual int64_t read(void* out, size_t length) = 0;
    // All `length` bytes at the position, or false.
    virtual bool write(const void* data, size_t length) = 0;
    virtual bool flush() = 0;
    // The size after a flush; -1 on error.
    virtual int64_t size() = 0;
    // Flushes, then moves the position; the new position or -1.
    virtual int64_t seek(int64_t offset, Origin origin) = 0;
    // The size of what has reached the file, without flushing; -1 on error.
    virtual int64_t sizeNoFlush() = 0;
    // Cuts the file to `size` bytes (after a failed write, to drop a torn tail).
    virtual bool truncate(int64_t size) = 0;
    // The error number of the last failure, 0 when none.
    virtual int lastError() const = 0;
};

}  // namespace SIO
