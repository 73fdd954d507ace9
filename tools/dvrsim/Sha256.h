#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dvrsim {

// SHA-256 (FIPS 180-4), for the journal's digests of received upgrade files.
class Sha256 {
  public:
    Sha256();
    void update(const uint8_t* data, size_t size);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hex();

  private:
    void block(const uint8_t* p);

    std::array<uint32_t, 8> h_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes
};

}  // namespace dvrsim
