#pragma once

#include <string>

namespace model {

// The per-user values the login keeps ("Login" section of the settings).
class LoginValues {
  public:
    virtual ~LoginValues() = default;
    virtual std::string text(const std::string& key) const = 0;
    virtual void setText(const std::string& key, const std::string& value) = 0;
    virtual int number(const std::string& key) const = 0;
    virtual void setNumber(const std::string& key, int value) = 0;
};

// The local administrator password that guards the program, and the login
// dialog's and the Account page's rules. The password is kept enciphered
// ("UserPassword"); the default (the VEYRA_DEFAULT_ADMIN_PASSWORD setting) is
// stored the first time a login is tried while none is stored. Every user
// name logs in with the administrator password; the name is only remembered.
class AdminLogin {
  public:
    static constexpr const char* kUserPassword = "UserPassword";
    static constexpr const char* kLastLoginUser = "LastLoginUser";
    static constexpr const char* kInputUserPasswd = "InputUserPasswd";
    static constexpr const char* kAutoLogin = "AutoLogin";
    static constexpr int kMaxPasswordLength = 8;

    enum class Field { kNone, kUser, kCurrent, kPassword, kConfirm };
    struct Outcome {
        bool ok = false;
        std::string message;  // shown in a box when not ok
        Field focus = Field::kNone;
    };

    explicit AdminLogin(LoginValues& values) : values_(values) {}

    // What the login dialog starts with.
    struct Start {
        std::string user;          // the last user, or "Administrator"
        std::string password;      // the remembered password, or empty
        bool remember = false;     // a password was remembered
        bool autoLogin = false;    // the dialog confirms itself at once
    };
    Start start() const;

    // The Login button: checks the fields, stores the default password on
    // first use, compares the enciphered forms, and on success remembers the
    // user (and the password, enciphered, when `remember`).
    Outcome login(const std::string& user, const std::string& password, bool remember);

    // The Account page's Apply: a new administrator password, given the
    // current one ("Incorrect password" otherwise).
    Outcome changePassword(const std::string& current, const std::string& password,
                           const std::string& confirm);

    bool autoLogin() const { return values_.number(kAutoLogin) != 0; }
    void setAutoLogin(bool on) { values_.setNumber(kAutoLogin, on ? 1 : 0); }

  private:
    // The stored password's enciphered form; the default is stored the first
    // time it is needed.
    std::string storedPassword();

    LoginValues& values_;
};

}  // namespace model
