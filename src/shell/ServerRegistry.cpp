#include "shell/ServerRegistry.h"

#include <unistd.h>

#include <cctype>

#include "foundation/IniFile.h"
#include "foundation/PasswordCipher.h"

namespace shell::ServerRegistry {

namespace {

bool hasControlCharacters(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool hasBlankEnds(const std::string& text) {
    return !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                             std::isspace(static_cast<unsigned char>(text.back())));
}

}  // namespace

std::vector<ServerRecord> load(const std::string& path) {
    std::vector<ServerRecord> servers;
    if (::access(path.c_str(), F_OK) != 0) return servers;
    Zu::IniFile ini;
    ini.read(path);
    for (const std::string& section : ini.sectionNames()) {
        ServerRecord r;
        r.name = section;
        for (const std::string& key : ini.keyNames(section)) {
            const std::string value = ini.getString(section, key, "");
            if (key == "ip") {
                r.host = value;
            } else if (key == "port") {
                r.port = ini.getInt(section, key, 0);
            } else if (key == "username") {
                r.userName = value;
            } else if (key == "password") {
                std::string plain;
                if (Zu::PasswordCipher::decode(value, &plain)) r.password = plain;
            } else if (key == "auto_connect") {
                r.autoConnect = value == "Yes";
            }
        }
        if (r.name.empty() || r.host.empty() || r.userName.empty() || r.port <= 0 || r.port > 65535)
            continue;
        servers.push_back(std::move(r));
    }
    return servers;
}

std::string validate(const ServerRecord& r) {
    if (r.name.empty()) return "Server name is empty.";
    if (r.host.empty()) return "Server address is empty.";
    if (r.userName.empty()) return "User name is empty.";
    if (r.port <= 0 || r.port > 65535) return "Port must be 1 to 65535.";
    for (const std::string* text : {&r.name, &r.host, &r.userName})
        if (hasControlCharacters(*text) || hasBlankEnds(*text))
            return "Names may not hold control characters or blanks at their ends.";
    if (hasControlCharacters(r.password)) return "The password may not hold control characters.";
    // The stored form is trimmed when it is read: the password must come back
    // as it went in (no blanks at its ends).
    std::string hex, back;
    if (!Zu::PasswordCipher::encode(r.password, &hex) || !Zu::PasswordCipher::decode(hex, &back) ||
        back != r.password)
        return "The password cannot be stored as it is (blanks at its ends?).";
    return {};
}

bool save(const std::string& path, const std::vector<ServerRecord>& servers) {
    Zu::IniFile ini;
    for (const ServerRecord& r : servers) {
        if (!validate(r).empty()) return false;
        std::string hex;
        if (!Zu::PasswordCipher::encode(r.password, &hex)) return false;
        ini.setString(r.name, "ip", r.host);
        ini.setInt(r.name, "port", r.port);
        ini.setString(r.name, "username", r.userName);
        ini.setString(r.name, "password", hex);
        ini.setString(r.name, "auto_connect", r.autoConnect ? "Yes" : "No");
    }
    return ini.write(path, 0600) == 0;
}

}  // namespace shell::ServerRegistry
