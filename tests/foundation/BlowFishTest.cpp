/*
 * Checks the Blowfish block cipher against known vectors, then its hexadecimal text form, then the
 * password layer that pads text, enciphers it and reverses both steps. The cipher works on 8-byte
 * blocks, so each width expected here is a multiple of 8, and the hexadecimal text is twice as
 * long. The last two tests cover state that outlives a single call: the key taken from the
 * environment and the cipher shared by several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/BlowFish.h"
#include "foundation/PasswordCipher.h"

namespace {

// Reads two digits per byte, so "4EF9" gives 0x4E, 0xF9. The bound i + 1 < size skips a lone last
// digit and copes with empty text, where size - 1 would wrap round. std::stoi throws on a pair
// that does not start with a hexadecimal digit.
std::vector<unsigned char> fromHex(const std::string& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Key, plain text and cipher text as hexadecimal; 16 digits make the 8 bytes of one block.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published ECB test vectors of the Blowfish cipher.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

TEST(BlowFishTest, PublishedEcbVectors) {
    for (const auto& v : kVectors) {
        auto key = fromHex(v.key);
        BlowFish bf(key.data(), key.size());
        auto plain = fromHex(v.plain);
        unsigned char out[8], back[8];
        // ASSERT rather than EXPECT, because out would hold indeterminate bytes if the call
        // failed.
        ASSERT_TRUE(bf.encryptBlocks(plain.data(), out, 8));
        EXPECT_EQ(std::vector<unsigned char>(out, out + 8), fromHex(v.cipher)) << v.key;
        ASSERT_TRUE(bf.decryptBlocks(out, back, 8));
        EXPECT_EQ(std::vector<unsigned char>(back, back + 8), plain);
    }
}

// The text calls take whole blocks only: 8 characters become 16 upper-case digits, and Decrypt
// turns these back into the same 8 characters.
TEST(BlowFishTest, TextOperations) {
    const std::string key = "VEYRASTOR";
    BlowFish bf(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    std::string hex = "unchanged";
    ASSERT_TRUE(bf.Encrypt("abcdefgh", hex));
    EXPECT_EQ(hex.size(), 16u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(bf.Decrypt(hex, plain));
    EXPECT_EQ(plain, "abcdefgh");

    // Twelve characters are one block and a half. Encrypt refuses them and must leave the caller's
    // string as it was, which the preset text makes visible.
    std::string out = "unchanged";
    EXPECT_FALSE(bf.Encrypt("twelve chars", out));
    EXPECT_EQ(out, "unchanged");
    // Empty text is refused too, although 0 is a multiple of 8.
    EXPECT_FALSE(bf.Encrypt("", out));

    // Lower-case digits do not make Decrypt fail: it returns true with a different text, so
    // callers cannot rely on the result to spot them. The check needs at least one letter among
    // the digits, or lower would equal hex.
    std::string lower = hex;
    for (auto& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string other;
    ASSERT_TRUE(bf.Decrypt(lower, other));
    EXPECT_NE(other, "abcdefgh") << "only upper-case hexadecimal digits are read";
}

// The width is the larger of the text length and minWidth, rounded up to a multiple of 8: 9
// characters with minimum 8 give 16, and 41 with minimum 40 give 48. Text that already fills its
// blocks gets no extra block.
TEST(PasswordCipherTest, PadsToWholeBlocks) {
    struct {
        std::string in;
        int minWidth;
        size_t width;
    } cases[] = {{"", 8, 8},
                 {"0000", 8, 8},
                 {"12345678", 8, 8},
                 {"123456789", 8, 16},
                 {"123456789012", 8, 16},
                 {"1234567890123456", 8, 16},
                 {"ftp", 40, 40},
                 {std::string(41, 'p'), 40, 48}};
    for (const auto& c : cases) {
        std::string padded = Zu::PasswordCipher::pad(c.in, c.minWidth);
        EXPECT_EQ(padded.size(), c.width) << c.in;
        // The blanks go in front, so the text must sit at the right end.
        EXPECT_EQ(padded.substr(padded.size() - c.in.size()), c.in);
        // The first non-blank stands right after the padding, at 40 - 3 = 37 for "ftp". Empty text
        // pads to blanks alone, hence npos.
        EXPECT_EQ(padded.find_first_not_of(' '),
                  c.in.empty() ? std::string::npos : c.width - c.in.size());
    }
}

TEST(PasswordCipherTest, TwelveCharacterPasswordRoundTrips) {
    std::string hex;
    ASSERT_TRUE(Zu::PasswordCipher::encode("secret-12chr", &hex));
    // 12 characters are padded to 16 bytes, which are written as 32 digits.
    EXPECT_EQ(hex.size(), 32u);
    std::string back;
    ASSERT_TRUE(Zu::PasswordCipher::decode(hex, &back));
    // decode also removes the padding blanks, so the caller gets the 12 characters and not 16.
    EXPECT_EQ(back, "secret-12chr");

    std::string ftp;
    ASSERT_TRUE(Zu::PasswordCipher::encode("ftp", &ftp, Zu::PasswordCipher::kFtpMinWidth));
    // The FTP minimum widens three characters to 40 bytes, thus 80 digits.
    EXPECT_EQ(ftp.size(), 80u);
    ASSERT_TRUE(Zu::PasswordCipher::decode(ftp, &back));
    EXPECT_EQ(back, "ftp");
}

// Encodes one password under three settings of the variable within one process, so a changed
// setting must take effect without a restart. The first encoding stands for the default key only
// if the variable is unset when the test begins.
TEST(PasswordCipherTest, KeyComesFromTheSetting) {
    std::string withDefault, withOther;
    ASSERT_TRUE(Zu::PasswordCipher::encode("00000000", &withDefault));
    setenv("VEYRA_PASSWORD_KEY", "ABCDEFGHI", 1);
    ASSERT_TRUE(Zu::PasswordCipher::encode("00000000", &withOther));
    std::string back;
    // Decoding has to happen while the same key is still set.
    ASSERT_TRUE(Zu::PasswordCipher::decode(withOther, &back));
    EXPECT_EQ(back, "00000000");
    setenv("VEYRA_PASSWORD_KEY", "not a key", 1);
    std::string withInvalid;
    ASSERT_TRUE(Zu::PasswordCipher::encode("00000000", &withInvalid));
    // Removed before the comparisons so that later tests in this process see the default key
    // again.
    unsetenv("VEYRA_PASSWORD_KEY");
    EXPECT_NE(withDefault, withOther);
    EXPECT_EQ(withDefault, withInvalid) << "an unusable key setting falls back to the default";
}

TEST(PasswordCipherTest, ThreadsEncipherAndDecipherAtOnce) {
    // The keyed cipher is shared: callers on several threads (the window, a
    // connection's document, veyractl) must each get their own right answer.
    std::string expected;
    ASSERT_TRUE(Zu::PasswordCipher::encode("pw-0", &expected));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            // Each thread uses its own passwords, such as "pw-2005" for t = 2 and i = 5, so a
            // result mixed up between threads shows as a mismatch.
            for (int i = 0; i < 100; ++i) {
                const std::string password = "pw-" + std::to_string(t * 1000 + i);
                std::string hex, back;
                if (!Zu::PasswordCipher::encode(password, &hex) ||
                    !Zu::PasswordCipher::decode(hex, &back) || back != password)
                    ++wrong;
            }
        });
    // The threads hold a reference to wrong, so they must end before it is read or goes out of
    // scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Encoding the first password again shows that the concurrent calls left the shared key state
    // unaltered.
    std::string again;
    ASSERT_TRUE(Zu::PasswordCipher::encode("pw-0", &again));
    EXPECT_EQ(again, expected);
}

}  // namespace
