/*
 * Drives the administrator login and the account page's password change against settings held in
 * memory. Each test builds a MapValues, constructs an AdminLogin on it, calls start(), login() or
 * changePassword(), and checks the returned outcome, the texts left in the store, or both. The
 * store carries what one call saves over to the next, and encoded() supplies the enciphered form
 * that saved passwords are compared with.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/PasswordCipher.h"
#include "model/AdminLogin.h"

namespace {

using model::AdminLogin;

// Unknown keys read as an empty text or 0, so a fresh object stands for a first run with nothing
// saved. The maps are public so that a test can plant a value before a login or read one after it.
class MapValues : public model::LoginValues {
  public:
    std::string text(const std::string& key) const override {
        auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(const std::string& key, const std::string& value) override { texts[key] = value; }
    int number(const std::string& key) const override {
        auto it = numbers.find(key);
        return it == numbers.end() ? 0 : it->second;
    }
    void setNumber(const std::string& key, int value) override { numbers[key] = value; }
    std::map<std::string, std::string> texts;
    std::map<std::string, int> numbers;
};

std::string encoded(const std::string& password) {
    std::string hex;
    // A non-fatal check, because the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(Zu::PasswordCipher::encode(password, &hex));
    return hex;
}

TEST(AdminLoginTest, LoginTable) {
    const struct {
        const char* user;
        const char* password;
        bool ok;
        const char* message;
        AdminLogin::Field focus;
    } cases[] = {
        {"", "0000", false, "Empty use name", AdminLogin::Field::kUser},
        {"Administrator", "", false, "Empty password", AdminLogin::Field::kPassword},
        {"Administrator", "1234", false, "Incorrect password", AdminLogin::Field::kPassword},
        {"Administrator", "00000", false, "Incorrect password", AdminLogin::Field::kPassword},
        {"anybody at all", "0000", true, "", AdminLogin::Field::kNone},
    };
    // A new store for each row, so what one login saves cannot decide the next.
    for (const auto& c : cases) {
        MapValues values;
        AdminLogin login(values);
        const AdminLogin::Outcome out = login.login(c.user, c.password, false);
        EXPECT_EQ(out.ok, c.ok) << c.user << "/" << c.password;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.focus, c.focus);
        if (c.ok) {
            EXPECT_EQ(values.texts["LastLoginUser"], c.user);
        }
    }
}

TEST(AdminLoginTest, FirstLoginStoresTheDefaultPasswordsEncoding) {
    MapValues values;
    AdminLogin login(values);
    EXPECT_EQ(login.start().user, "Administrator");
    ASSERT_TRUE(login.login("Administrator", "0000", false).ok);
    EXPECT_EQ(values.texts["UserPassword"], encoded("0000"));
    // Square brackets add a missing key as an empty text, so a key never written and one written
    // empty both pass.
    EXPECT_EQ(values.texts["InputUserPasswd"], "") << "not remembered";
    EXPECT_EQ(values.texts["UserPassword"].find("0000"), std::string::npos);
}

TEST(AdminLoginTest, RememberedPasswordAndAutomaticLogin) {
    MapValues values;
    AdminLogin login(values);
    ASSERT_TRUE(login.login("Operator", "0000", true).ok);
    EXPECT_EQ(values.texts["InputUserPasswd"], encoded("0000")) << "kept enciphered";
    login.setAutoLogin(true);

    const AdminLogin::Start start = login.start();
    EXPECT_EQ(start.user, "Operator");
    EXPECT_EQ(start.password, "0000");
    EXPECT_TRUE(start.remember);
    EXPECT_TRUE(start.autoLogin);
    EXPECT_TRUE(login.login(start.user, start.password, start.remember).ok);

    // A changed administrator password makes the remembered one fail.
    ASSERT_TRUE(login.changePassword("0000", "secret8!", "secret8!").ok);
    const AdminLogin::Start later = login.start();
    const AdminLogin::Outcome out = login.login(later.user, later.password, later.remember);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Incorrect password");
    // The password belongs to no single user name: it was changed after Operator logged in, and
    // Operator gets in with the new one.
    EXPECT_TRUE(login.login("Operator", "secret8!", false).ok);
}

TEST(AdminLoginTest, AccountPageTable) {
    // The rows fix the order of the checks: current password, empty new password, its length,
    // empty confirmation, then equality. An empty new password with "x" as confirmation is
    // therefore reported as empty, not as a mismatch. Eight characters pass and nine do not.
    const struct {
        const char* current;
        const char* password;
        const char* confirm;
        bool ok;
        const char* message;
        AdminLogin::Field focus;
    } cases[] = {
        // The current password first: nobody at an unlocked screen takes it over.
        {"", "1234", "1234", false, "Incorrect password", AdminLogin::Field::kCurrent},
        {"9999", "1234", "1234", false, "Incorrect password", AdminLogin::Field::kCurrent},
        {"0000", "", "x", false, "Empty password", AdminLogin::Field::kPassword},
        {"0000", "123456789", "123456789", false, "Too larget Password length(max 8 characters)",
         AdminLogin::Field::kPassword},
        {"0000", "1234", "", false, "Empty password", AdminLogin::Field::kConfirm},
        {"0000", "1234", "4321", false, "Dismatch password", AdminLogin::Field::kConfirm},
        {"0000", "12345678", "12345678", true, "", AdminLogin::Field::kNone},
    };
    for (const auto& c : cases) {
        MapValues values;
        AdminLogin login(values);
        const AdminLogin::Outcome out = login.changePassword(c.current, c.password, c.confirm);
        EXPECT_EQ(out.ok, c.ok) << c.current << " " << c.password;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.focus, c.focus);
        // The default stays the password until a change succeeds.
        EXPECT_EQ(values.texts["UserPassword"], encoded(c.ok ? c.password : "0000"));
    }
}

TEST(AdminLoginTest, ADamagedRememberedPasswordSimplyFails) {
    MapValues values;
    values.texts["InputUserPasswd"] = "NOTHEX";
    AdminLogin login(values);
    const AdminLogin::Start start = login.start();
    EXPECT_TRUE(start.remember);
    // An empty password would be refused as "Empty password" before any comparison, so "x" takes
    // its place and the login fails on a wrong password instead.
    EXPECT_FALSE(login.login(start.user, start.password.empty() ? "x" : start.password, true).ok);
}

}  // namespace
