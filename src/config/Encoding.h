#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/PasswordCipher.h"

// Value encodings shared by every section of the recorder's configuration
// document: switches, flag/digit/number lists, addresses and enciphered
// passwords.
namespace DVR {

// Passwords in the document (recorder users and FTP) are right-aligned in a
// field of at least 40 characters before they are enciphered; longer ones are
// padded to the next multiple of 8, so every password fills whole blocks.
constexpr int kDocumentPasswordWidth = Zu::PasswordCipher::kFtpMinWidth;

// Enciphers one password into upper-case hexadecimal; false when it cannot be
// enciphered. Replaceable so that the refusal of such a password can be shown.
using PasswordEncoder = bool (*)(const std::string& password, std::string* hex, int minWidth);

// The pieces of `text` between runs of white space.
std::vector<std::string> splitBlanks(const std::string& text);

// ASCII comparison without regard to letter case.
bool equalsIgnoreCase(const std::string& a, const std::string& b);

// A switch is on for any non-zero integer; missing keys give `def`.
bool readSwitch(const Zu::IniFile& store, const std::string& section, const std::string& key,
                bool def);

enum class ListKind {
    Flag,    // elements 0 or 1, written "1 " or "0 "
    Digit,   // elements 0 to 9, written as the first character of their decimal text and " "
    Number,  // any integer, written as its decimal text and the separator
};

// Reads a list value: its pieces fill the elements from the first on, pieces
// beyond the last element are ignored, elements beyond the pieces and an empty
// or missing value keep what they held. Flags read as 0 or 1 and digits as the
// digit that writing keeps, so what is read is what will be written again.
void readList(const Zu::IniFile& store, const std::string& section, const std::string& key,
              ListKind kind, std::span<int> elements);
void readList(const Zu::IniFile& store, const std::string& section, const std::string& key,
              ListKind kind, std::span<uint8_t> elements);

// The written form of a list: every element followed by `separator`.
std::string listText(ListKind kind, std::span<const int> elements, const char* separator = " ");
std::string listText(ListKind kind, std::span<const uint8_t> elements, const char* separator = " ");

// The three per-channel event lists that alarm outputs, beeps and e-mail
// notification keep under the keys "alarmIn", "motion" and "videoLoss".
using ChannelFlags = std::span<int, 16>;
void readEventFlags(const Zu::IniFile& store, const std::string& section, ChannelFlags alarmIn,
                    ChannelFlags motion, ChannelFlags videoLoss);
void writeEventFlags(Zu::IniFile& store, const std::string& section,
                     std::span<const int, 16> alarmIn, std::span<const int, 16> motion,
                     std::span<const int, 16> videoLoss);

// An IPv4 address, first octet in the most significant byte. The document
// writes it as a signed 32-bit integer, so 128.x.x.x and above are negative.
constexpr uint32_t ipv4(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (uint32_t(a & 0xFF) << 24) | (uint32_t(b & 0xFF) << 16) | (uint32_t(c & 0xFF) << 8) |
           uint32_t(d & 0xFF);
}
uint32_t readAddress(const Zu::IniFile& store, const std::string& section, const std::string& key,
                     uint32_t def);
void writeAddress(Zu::IniFile& store, const std::string& section, const std::string& key,
                  uint32_t address);

// "%s+%d" with the prefix and the 0-based index + 1: "CAMERA+5" for index 4.
std::string sectionName(const char* prefix, int index);

}  // namespace DVR
