#pragma once

#include <string>
#include <vector>

#include "dvrsim/Options.h"

namespace dvrsim {

// One user of the recorder: the users of its configuration document.
struct Account {
    std::string name;
    std::string password;
    int permission = 0;
};

enum class LoginCheck { Accepted, UnknownUser, WrongPassword };

// The accounts before any upload: "Admin" with the default recorder-user
// password setting and permission 17, then each --user added, or replacing the
// account whose name matches without regard to letter case.
std::vector<Account> initialAccounts(const std::vector<UserOption>& users);

// The first account whose name equals `name` without regard to letter case
// decides: its password must equal `password` exactly and in full.
LoginCheck checkLogin(const std::vector<Account>& accounts, const std::string& name,
                      const std::string& password, Account* matched);

// The accounts of a document's USER section ("userCount", "id", "permission",
// "password" lists). False with a reason when the section is missing or a
// password cannot be deciphered.
bool accountsFromDocument(const std::string& document, std::vector<Account>* out,
                          std::string* error);

}  // namespace dvrsim
