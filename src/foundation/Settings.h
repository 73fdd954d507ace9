#pragma once

#include <string>

namespace Zu {

// Settings read from the environment, each in this one place, with its default.
namespace Settings {

// VEYRA_PASSWORD_KEY: the key of stored passwords, 9 upper-case letters
// (default "VEYRASTOR"). A value that is not 9 upper-case letters is ignored
// with a diagnostic line and the default is used.
std::string passwordKey();
// VEYRA_DEFAULT_ADMIN_PASSWORD: the local administrator password before one is
// set (default "0000").
std::string defaultAdminPassword();
// VEYRA_DEFAULT_USER_PASSWORD: the recorder-user password of a new account
// (default "00000000").
std::string defaultUserPassword();
// VEYRA_BROADCAST_ADDRESS: where discovery requests go (default
// "255.255.255.255"). Tests set it to a loopback address.
std::string broadcastAddress();

}  // namespace Settings
}  // namespace Zu
