#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets share: a reader of typed values from the front of an
// input, files in a private temporary folder, and the recorder's end of a
// loopback connection that plays an input to a client.
namespace fuzz {

// Takes values from the front of the input; once it runs out every value is 0
// and every byte range empty.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    // Up to `n` bytes from the front (fewer when the input ends first).
    std::string text(size_t n);
    const uint8_t* rest() const { return data_ + pos_; }
    size_t remaining() const { return size_ - pos_; }
    void skip(size_t n) { pos_ += n < remaining() ? n : remaining(); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A folder of this process under the system's temporary folder, made on first
// use and removed at exit.
const std::string& tempFolder();
// Writes `size` bytes to the file `name` of tempFolder(), replacing it; its path.
std::string writeTempFile(const std::string& name, const uint8_t* data, size_t size);

// Ends the process with a message on standard error: a finding that is not a
// sanitizer report (a connection that does not end, a broken promise of a
// reader). libFuzzer keeps the input that caused it.
[[noreturn]] void fail(const char* what);

// The recorder's side of the loopback connections: one listening socket on
// 127.0.0.1 (a free port) for the whole process.
class LoopbackPeer {
  public:
    static LoopbackPeer& instance();
    int port() const;
    // The next client's descriptor within `timeoutMs`, or -1.
    int accept(int timeoutMs);

  private:
    LoopbackPeer();
};

// Writes the input to the connection `fd` while reading (and dropping) what
// the client sends, then half-closes it and reads until the client closes.
// True when the client closed within `limitMs`; `fd` is closed in any case.
bool playAndWaitClosed(int fd, const uint8_t* data, size_t size, int limitMs);

}  // namespace fuzz

// The entry point every target defines (libFuzzer's).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
