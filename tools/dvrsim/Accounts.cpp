/*
 * Turns the USER section of an INI document into accounts and checks logins against such a list.
 * The section keeps names, permissions and passwords as separate whitespace-separated lists, which
 * are joined by position.
 */
#include "dvrsim/Accounts.h"

#include <strings.h>

#include <sstream>

#include "dvrsim/TextNumbers.h"
#include "foundation/IniFile.h"
#include "foundation/PasswordCipher.h"

namespace dvrsim {

namespace {

// strcasecmp stops at a zero byte, so the lengths are compared first: "ann" and "ann" followed by
// a zero byte are different names.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string piece;
    while (in >> piece)
        out.push_back(piece);
    return out;
}

}  // namespace

LoginCheck checkLogin(const std::vector<Account>& accounts, const std::string& name,
                      const std::string& password, Account* matched) {
    for (const Account& a : accounts) {
        if (!sameName(a.name, name)) continue;
        if (a.password != password) return LoginCheck::WrongPassword;
        if (matched) *matched = a;
        return LoginCheck::Accepted;
    }
    return LoginCheck::UnknownUser;
}

bool accountsFromDocument(const std::string& document, std::vector<Account>* out,
                          std::string* error) {
    Zu::IniFile ini;
    ini.parse(document);
    if (!ini.hasSection("USER")) {
        *error = "the document has no USER section";
        return false;
    }
    long long count = 0;
    if (!parseInt(ini.getString("USER", "userCount", "0"), 0, 100, &count)) {
        *error = "USER userCount is not a number from 0 to 100";
        return false;
    }
    const auto ids = pieces(ini.getString("USER", "id", ""));
    const auto permissions = pieces(ini.getString("USER", "permission", ""));
    const auto passwords = pieces(ini.getString("USER", "password", ""));
    // Collected locally, so that *out keeps its old content when a later password fails.
    std::vector<Account> accounts;
    // The shortest list limits the result: a count of 5 with 3 names and 2 passwords gives at most
    // 2 accounts.
    for (size_t i = 0;
         i < size_t(count) && i < ids.size() && i < permissions.size() && i < passwords.size();
         ++i) {
        Account a;
        a.name = ids[i];
        long long permission = 0;
        // A permission that parseInt rejects leaves the default 0 and keeps the account, while an
        // unreadable password fails the whole document.
        if (parseInt(permissions[i], -2147483648LL, 2147483647LL, &permission))
            a.permission = int(permission);
        if (!Zu::PasswordCipher::decode(passwords[i], &a.password)) {
            *error = "USER password " + std::to_string(i + 1) + " cannot be deciphered";
            return false;
        }
        accounts.push_back(a);
    }
    *out = accounts;
    return true;
}

}  // namespace dvrsim
