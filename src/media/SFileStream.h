#pragma once

#include <vector>

#include "media/SStream.h"

namespace SIO {

// A file stream with an optional write buffer. Writes are collected in the
// buffer and written out when the next one would not fit; a write at least as
// large as the buffer goes straight to the file, as does every write when
// there is no buffer. Reads, seeks and size flush first. Not thread-safe.
class SFileStream : public SStream {
  public:
    // The buffer the AVI writer uses.
    static constexpr size_t kAviBufferSize = size_t(1) << 20;

    explicit SFileStream(size_t bufferSize = 0);
    ~SFileStream() override;
    SFileStream(const SFileStream&) = delete;
    SFileStream& operator=(const SFileStream&) = delete;

    bool open(const std::string& path, OpenMode mode) override;
    bool close() override;
    int64_t read(void* out, size_t length) override;
    bool write(const void* data, size_t length) override;
    bool flush() override;
    int64_t size() override;
    int64_t seek(int64_t offset, Origin origin) override;
    int64_t sizeNoFlush() override;
    bool truncate(int64_t size) override;
    int lastError() const override { return error_; }

    bool isOpen() const { return fd_ >= 0; }
    int64_t position() const { return pos_; }

  private:
    bool writeAt(int64_t offset, const uint8_t* data, size_t length);
    bool fail(int error);

    int fd_ = -1;
    std::vector<uint8_t> buffer_;  // capacity fixed at construction
    size_t buffered_ = 0;          // bytes waiting in buffer_, to go at bufferStart_
    int64_t bufferStart_ = 0;
    int64_t pos_ = 0;  // logical position (bufferStart_ + buffered_ while buffering)
    int error_ = 0;
};

}  // namespace SIO
