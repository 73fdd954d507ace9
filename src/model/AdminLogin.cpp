#include "model/AdminLogin.h"

#include "foundation/PasswordCipher.h"
#include "foundation/Settings.h"

namespace model {

namespace {

// The enciphered form of a password; empty when it cannot be enciphered.
std::string encoded(const std::string& password) {
    std::string hex;
    if (!Zu::PasswordCipher::encode(password, &hex)) return {};
    return hex;
}

}  // namespace

AdminLogin::Start AdminLogin::start() const {
    Start s;
    s.user = values_.text(kLastLoginUser);
    if (s.user.empty()) s.user = "Administrator";
    const std::string remembered = values_.text(kInputUserPasswd);
    if (!remembered.empty()) {
        std::string plain;
        // A damaged value decodes to nothing usable; the check then fails.
        if (!Zu::PasswordCipher::decode(remembered, &plain)) plain.clear();
        s.password = plain;
        s.remember = true;
    }
    s.autoLogin = autoLogin();
    return s;
}

AdminLogin::Outcome AdminLogin::login(const std::string& user, const std::string& password,
                                      bool remember) {
    if (user.empty()) return {false, "Empty use name", Field::kUser};
    if (password.empty()) return {false, "Empty password", Field::kPassword};
    const std::string stored = storedPassword();
    const std::string typed = encoded(password);
    if (typed.empty() || typed != stored) return {false, "Incorrect password", Field::kPassword};
    values_.setText(kLastLoginUser, user);
    values_.setText(kInputUserPasswd, remember ? typed : std::string());
    return {true, {}, Field::kNone};
}

std::string AdminLogin::storedPassword() {
    std::string stored = values_.text(kUserPassword);
    if (stored.empty()) {
        stored = encoded(Zu::Settings::defaultAdminPassword());
        values_.setText(kUserPassword, stored);
    }
    return stored;
}

AdminLogin::Outcome AdminLogin::changePassword(const std::string& current, const std::string& password,
                                               const std::string& confirm) {
    // Whoever sits at an unlocked screen does not take the password over.
    const std::string stored = storedPassword();
    const std::string typed = encoded(current);
    if (current.empty() || typed.empty() || typed != stored)
        return {false, "Incorrect password", Field::kCurrent};
    if (password.empty()) return {false, "Empty password", Field::kPassword};
    if (password.size() > static_cast<size_t>(kMaxPasswordLength))
        return {false, "Too larget Password length(max 8 characters)", Field::kPassword};
    if (confirm.empty()) return {false, "Empty password", Field::kConfirm};
    if (password != confirm) return {false, "Dismatch password", Field::kConfirm};
    const std::string hex = encoded(password);
    if (hex.empty()) return {false, "The password cannot be stored.", Field::kPassword};
    values_.setText(kUserPassword, hex);
    return {true, {}, Field::kNone};
}

}  // namespace model
