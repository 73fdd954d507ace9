#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The published Blowfish block cipher (64-bit blocks, 16 rounds), used only in
// electronic-codebook mode, with text-level operations for stored passwords:
// `Encrypt` writes upper-case hexadecimal, `Decrypt` reads it back.
class BlowFish {
  public:
    // A zero-length key prints "Incorrect key length" and leaves the cipher
    // unkeyed; keys longer than 56 bytes are cut to 56.
    BlowFish(const unsigned char* key, size_t keyLength, const unsigned char iv[8] = nullptr);

    // Length must be a non-zero multiple of 8.
    bool encryptBlocks(const unsigned char* in, unsigned char* out, size_t length) const;
    bool decryptBlocks(const unsigned char* in, unsigned char* out, size_t length) const;

    // Fails (out unchanged) for an empty input or one that is not whole blocks.
    bool Encrypt(const std::string& in, std::string& out) const;
    // Fails (out unchanged) for an empty input or one that is not whole blocks.
    bool Decrypt(const std::string& hex, std::string& out) const;

    bool isKeyed() const { return keyed_; }

  private:
    void encipher(uint32_t& l, uint32_t& r) const;
    void decipher(uint32_t& l, uint32_t& r) const;
    uint32_t f(uint32_t x) const;

    uint32_t p_[18];
    uint32_t s_[4][256];
    unsigned char chain0_[8];
    unsigned char chain1_[8];
    bool keyed_ = false;
};
