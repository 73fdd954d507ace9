#pragma once

#include <string>
#include <vector>

namespace dvrsim {

// One user of the recorder: the users of its configuration document.
struct Account {
    std::string name;
    std::string password;
    int permission = 0;
};

enum class LoginCheck { Accepted, UnknownUser, WrongPassword };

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
