#include "PasswordCipher.h"

#include "BlowFish.h"
#include "DateTime.h"
#include "Settings.h"

namespace Zu::PasswordCipher {

namespace {

BlowFish makeCipher() {
    const std::string key = Settings::passwordKey();
    return BlowFish(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

}  // namespace

std::string pad(const std::string& password, int minWidth) {
    size_t width = (password.size() + 7) / 8 * 8;
    if (width < size_t(minWidth)) width = size_t(minWidth);
    if (width == 0) width = 8;
    return std::string(width - password.size(), ' ') + password;
}

bool encode(const std::string& password, std::string* hex, int minWidth) {
    const BlowFish cipher = makeCipher();
    std::string out;
    if (!cipher.isKeyed() || !cipher.Encrypt(pad(password, minWidth), out)) return false;
    *hex = std::move(out);
    return true;
}

bool decode(const std::string& hex, std::string* password) {
    if (hex.empty()) {
        password->clear();
        return true;
    }
    const BlowFish cipher = makeCipher();
    std::string out;
    if (!cipher.Decrypt(hex, out)) return false;
    StringUtil::trim(out);
    *password = std::move(out);
    return true;
}

bool readsBack(const std::string& password) {
    return StringUtil::trimmed(password) == password;
}

}  // namespace Zu::PasswordCipher
