/*
 * Encrypts and decrypts 8-byte blocks with Blowfish and wraps that in a hexadecimal text form. The
 * constructor turns the key into the p_ and s_ tables, which the const methods afterwards only
 * read. Text goes through encryptBlocks and then to hex digits, and Decrypt runs the same path
 * backwards. Each block is handled on its own, so equal input blocks give equal output blocks.
 */
#include "BlowFish.h"

#include <cstdio>
#include <cstring>

#include "BlowFishTables.h"

namespace {

// Example: bytes 01 02 03 04 become 0x01020304. The casts come before the shifts because a byte of
// 0x80 or more shifted by 24 would overflow a signed int.
uint32_t loadBE(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void storeBE(uint32_t v, unsigned char* p) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Lower-case letters give -1, just like characters that are not hex digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

BlowFish::BlowFish(const unsigned char* key, size_t keyLength, const unsigned char iv[8]) {
    static const unsigned char kZero[8] = {};
    if (!iv) iv = kZero;
    std::memcpy(chain0_, iv, 8);
    std::memcpy(chain1_, iv, 8);
    std::memcpy(p_, blowfish_tables::kInitP, sizeof p_);
    std::memcpy(s_, blowfish_tables::kInitS, sizeof s_);
    if (keyLength == 0 || !key) {
        printf("Incorrect key length\n");
        return;
    }
    if (keyLength > 56) keyLength = 56;

    size_t k = 0;
    // The key is repeated to cover all 72 bytes of p_. A three-byte key A B C gives the words
    // ABCA, BCAB, CABC and so on.
    for (uint32_t& word : p_) {
        uint32_t data = 0;
        for (int b = 0; b < 4; ++b) {
            data = data << 8 | key[k];
            k = (k + 1) % keyLength;
        }
        word ^= data;
    }
    // l and r carry over from one call to the next, and each call uses the entries already
    // replaced, so the order of both loops is part of the result. They make 9 + 512 = 521 calls in
    // all.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        encipher(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (auto& box : s_) {
        for (int j = 0; j < 256; j += 2) {
            encipher(l, r);
            box[j] = l;
            box[j + 1] = r;
        }
    }
    keyed_ = true;
}

uint32_t BlowFish::f(uint32_t x) const {
    // The additions wrap at 32 bits, and the order of add, xor, add must stay as it is or existing
    // ciphertext no longer decrypts.
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void BlowFish::encipher(uint32_t& l, uint32_t& r) const {
    for (int i = 0; i < 16; ++i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    // Undoes the swap of the last round, before the two remaining p_ words are applied.
    std::swap(l, r);
    r ^= p_[16];
    l ^= p_[17];
}

// The same rounds with p_ taken from 17 down to 0, which reverses encipher with the same f.
void BlowFish::decipher(uint32_t& l, uint32_t& r) const {
    for (int i = 17; i > 1; --i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[1];
    l ^= p_[0];
}

bool BlowFish::encryptBlocks(const unsigned char* in, unsigned char* out, size_t length) const {
    if (length == 0 || length % 8 != 0) {
        printf("Incorrect buffer length\n");
        return false;
    }
    // Both halves are loaded before either is stored, so in and out may be the same buffer.
    for (size_t i = 0; i < length; i += 8) {
        uint32_t l = loadBE(in + i), r = loadBE(in + i + 4);
        encipher(l, r);
        storeBE(l, out + i);
        storeBE(r, out + i + 4);
    }
    return true;
}

bool BlowFish::decryptBlocks(const unsigned char* in, unsigned char* out, size_t length) const {
    if (length == 0 || length % 8 != 0) {
        printf("Incorrect buffer length\n");
        return false;
    }
    for (size_t i = 0; i < length; i += 8) {
        uint32_t l = loadBE(in + i), r = loadBE(in + i + 4);
        decipher(l, r);
        storeBE(l, out + i);
        storeBE(r, out + i + 4);
    }
    return true;
}

bool BlowFish::Encrypt(const std::string& in, std::string& out) const {
    if (in.empty()) {
        printf("BlowFish::Encrypt empty input string\n");
        return false;
    }
    // No padding is added: the caller supplies whole blocks, and 8 bytes become 16 hex characters.
    std::string cipher(in.size(), '\0');
    if (!encryptBlocks(reinterpret_cast<const unsigned char*>(in.data()),
                       reinterpret_cast<unsigned char*>(cipher.data()), in.size()))
        return false;
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(cipher.size() * 2);
    for (unsigned char c : cipher) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 0xF]);
    }
    out = std::move(hex);
    return true;
}

bool BlowFish::Decrypt(const std::string& hex, std::string& out) const {
    if (hex.empty()) return false;
    // An odd last character is ignored, so 17 characters are read as 8 bytes.
    const size_t n = hex.size() / 2;
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // Each pair is read digit by digit; a pair stops at its first
        // character that is not an upper-case hexadecimal digit.
        unsigned value = 0;
        // Example: "4G" gives 4 and "G4" gives 0; neither makes the call fail.
        for (int d = 0; d < 2; ++d) {
            int digit = hexDigit(hex[2 * i + size_t(d)]);
            if (digit < 0) break;
            value = value * 16 + unsigned(digit);
        }
        bytes[i] = char(value);
    }
    std::string plain(n, '\0');
    if (!decryptBlocks(reinterpret_cast<const unsigned char*>(bytes.data()),
                       reinterpret_cast<unsigned char*>(plain.data()), n))
        return false;
    // The text ends at its first NUL, which removes zero padding but also anything after an
    // embedded NUL.
    out = std::string(plain.c_str(), strnlen(plain.c_str(), n));
    return true;
}
