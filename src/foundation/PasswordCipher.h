#pragma once

#include <string>

namespace Zu {

// Stored passwords: right-aligned with leading blanks to the next multiple of 8
// characters (at least `minWidth`), enciphered with Blowfish under the
// password-store key and written as upper-case hexadecimal.
namespace PasswordCipher {

constexpr int kMinWidth = 8;      // server-list and administrator passwords
constexpr int kFtpMinWidth = 40;  // every password of the recorder's document (users and FTP)

// Leading blanks up to max(minWidth, next multiple of 8 of the length).
std::string pad(const std::string& password, int minWidth = kMinWidth);
// True with the hexadecimal text in *hex; false (hex unchanged) when the
// password cannot be enciphered (the key setting is unusable).
bool encode(const std::string& password, std::string* hex, int minWidth = kMinWidth);
// The hexadecimal text deciphered and trimmed of blanks at both ends. An empty
// text gives an empty password (true); text that is not whole blocks gives false.
bool decode(const std::string& hex, std::string* password);
// Whether a stored password reads back as it is: blanks (white space) at its
// ends are lost, since the stored form is trimmed when it is read.
bool readsBack(const std::string& password);

}  // namespace PasswordCipher
}  // namespace Zu
