/*
 * Looks up each setting in the environment on every call, without caching, and uses a built-in
 * default when the variable is unset or empty.
 */
#include "Settings.h"

#include <cstdio>
#include <cstdlib>

namespace Zu::Settings {

namespace {

std::string fromEnvironment(const char* name, const char* def) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(def);
}

}  // namespace

std::string passwordKey() {
    static const char kDefault[] = "VEYRASTOR";
    std::string key = fromEnvironment("VEYRA_PASSWORD_KEY", kDefault);
    // An unset or empty variable has already become the default here and passes, so the diagnostic
    // appears only for a set value of wrong length or with other characters.
    bool valid = key.size() == 9;
    for (char c : key)
        valid = valid && c >= 'A' && c <= 'Z';
    if (!valid) {
        printf(
            "Settings::passwordKey VEYRA_PASSWORD_KEY is not 9 upper-case letters; using the "
            "default\n");
        return kDefault;
    }
    return key;
}

std::string defaultAdminPassword() {
    return fromEnvironment("VEYRA_DEFAULT_ADMIN_PASSWORD", "0000");
}

std::string defaultUserPassword() {
    return fromEnvironment("VEYRA_DEFAULT_USER_PASSWORD", "00000000");
}

std::string broadcastAddress() {
    return fromEnvironment("VEYRA_BROADCAST_ADDRESS", "255.255.255.255");
}

}  // namespace Zu::Settings
