#include "PasswordCipher.h"

#include <memory>
#include <mutex>

#include "BlowFish.h"
#include "DateTime.h"
#include "Settings.h"

namespace Zu::PasswordCipher {

namespace {

// Keying the cipher costs as much as enciphering about 4 KB, and a recorder's
// document holds dozens of passwords, a server list up to thousands: the
// keyed cipher is kept for the key it was made with. The key setting is read
// on every call, so a changed setting still takes effect at once. Enciphering
// and deciphering do not change the cipher, so callers on several threads
// share it.
std::shared_ptr<const BlowFish> keyedCipher() {
    static std::mutex lock;
    static std::string cachedKey;
    static std::shared_ptr<const BlowFish> cached;
    const std::string key = Settings::passwordKey();
    std::lock_guard<std::mutex> guard(lock);
    if (!cached || key != cachedKey) {
        cached = std::make_shared<const BlowFish>(
            reinterpret_cast<const unsigned char*>(key.data()), key.size());
        cachedKey = key;
    }
    return cached;
}

}  // namespace

std::string pad(const std::string& password, int minWidth) {
    size_t width = (password.size() + 7) / 8 * 8;
    if (width < size_t(minWidth)) width = size_t(minWidth);
    if (width == 0) width = 8;
    return std::string(width - password.size(), ' ') + password;
}

bool encode(const std::string& password, std::string* hex, int minWidth) {
    const std::shared_ptr<const BlowFish> cipher = keyedCipher();
    std::string out;
    if (!cipher->isKeyed() || !cipher->Encrypt(pad(password, minWidth), out)) return false;
    *hex = std::move(out);
    return true;
}

bool decode(const std::string& hex, std::string* password) {
    if (hex.empty()) {
        password->clear();
        return true;
    }
    const std::shared_ptr<const BlowFish> cipher = keyedCipher();
    std::string out;
    if (!cipher->Decrypt(hex, out)) return false;
    StringUtil::trim(out);
    *password = std::move(out);
    return true;
}

bool readsBack(const std::string& password) {
    return StringUtil::trimmed(password) == password;
}

}  // namespace Zu::PasswordCipher
