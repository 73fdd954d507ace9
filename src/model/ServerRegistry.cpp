#include "model/ServerRegistry.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/DateTime.h"
#include "foundation/IniFile.h"
#include "foundation/PasswordCipher.h"

namespace model::ServerRegistry {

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

// The file as a store. A missing file is an empty store; false, with the
// reason in *error, when the file exists but cannot be read.
bool readStore(const std::string& path, Zu::IniFile* store, std::string* error) {
    std::string text;
    uint64_t size = 0;
    const int failure = Zu::SafeFile::readLimited(path, kMaxBytes, &text, &size);
    if (failure == ENOENT) return true;
    if (failure == EFBIG) {
        char mb[32];
        snprintf(mb, sizeof mb, "%.1f", double(size) / 1e6);
        *error = "Cannot read '" + path + "': it is " + mb +
                 " MB, larger than any server list can be (at most " +
                 Zu::SafeFile::sizeText(kMaxBytes) + "); it is kept as it is";
        return false;
    }
    if (failure != 0) {
        *error = "Cannot read '" + path + "': " + Zu::SafeFile::errorText(failure);
        return false;
    }
    if (store->parse(text) != 0) {
        *error = "Cannot read '" + path + "': a key comes before the first [section]";
        return false;
    }
    return true;
}

// The section as a server; empty *reason when it is one.
ServerRecord recordOf(const Zu::IniFile& store, const std::string& section, std::string* reason) {
    ServerRecord r;
    r.name = section;
    reason->clear();
    for (const std::string& key : store.keyNames(section)) {
        const std::string value = store.getString(section, key, "");
        if (key == "ip") {
            r.host = value;
        } else if (key == "port") {
            r.port = store.getInt(section, key, 0);
        } else if (key == "username") {
            r.userName = value;
        } else if (key == "password") {
            if (!Zu::PasswordCipher::decode(value, &r.password)) {
                // The entry stays: its login goes out without a password
                // and the recorder refuses it ("Invalid Password").
                r.password.clear();
                r.unreadablePassword = value;
            }
        } else if (key == "auto_connect") {
            r.autoConnect = value == "Yes";
        }
    }
    if (r.name.empty()) {
        *reason = "no name";
    } else if (r.host.empty()) {
        *reason = "no address";
    } else if (r.userName.empty()) {
        *reason = "no user name";
    } else if (r.port <= 0 || r.port > 65535) {
        *reason = "port is not 1 to 65535";
    } else {
        // An entry that loads must save back as it is.
        *reason = validate(r);
    }
    return r;
}

}  // namespace

std::vector<ServerRecord> load(const std::string& path, LoadReport* report) {
    LoadReport local;
    LoadReport& out = report ? *report : local;
    out = LoadReport{};
    std::vector<ServerRecord> servers;
    // What a save cut short left beside the file (enciphered passwords).
    Zu::SafeFile::removeStaleTemporaries(path);
    Zu::IniFile store;
    if (!readStore(path, &store, &out.error)) {
        out.readable = false;
        return servers;
    }
    for (const std::string& section : store.sectionNames()) {
        std::string reason;
        ServerRecord r = recordOf(store, section, &reason);
        if (reason.empty()) {
            servers.push_back(std::move(r));
        } else {
            out.skipped.push_back({section, reason});
        }
    }
    return servers;
}

std::string skippedText(const std::vector<SkippedEntry>& skipped, size_t maxEntries) {
    std::string out;
    for (size_t i = 0; i < skipped.size() && i < maxEntries; ++i) {
        if (!out.empty()) out += '\n';
        out += Zu::StringUtil::printable(skipped[i].name, 40) + " (" + skipped[i].reason + ")";
    }
    if (skipped.size() > maxEntries)
        out += "\n... and " + std::to_string(skipped.size() - maxEntries) + " more";
    return out;
}

std::string validate(const ServerRecord& r) {
    if (r.name.empty()) return "Server name is empty.";
    if (r.host.empty()) return "Server address is empty.";
    if (r.userName.empty()) return "User name is empty.";
    if (r.port <= 0 || r.port > 65535) return "Port must be 1 to 65535.";
    for (const std::string* text : {&r.name, &r.host, &r.userName})
        if (hasControlCharacters(*text) || hasBlankEnds(*text))
            return "Names may not hold control characters or blanks at their ends.";
    if (hasControlCharacters(r.password) || hasControlCharacters(r.unreadablePassword))
        return "The password may not hold control characters.";
    // The stored form is trimmed when it is read: the password must come back
    // as it went in (no blanks at its ends).
    std::string hex, back;
    if (!Zu::PasswordCipher::encode(r.password, &hex) || !Zu::PasswordCipher::decode(hex, &back) ||
        back != r.password)
        return "The password cannot be stored as it is (blanks at its ends?).";
    return {};
}

bool save(const std::string& path, const std::vector<ServerRecord>& servers, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    why.clear();
    Zu::IniFile out;
    for (const ServerRecord& r : servers) {
        why = validate(r);
        if (!why.empty()) return false;
        std::string hex = r.unreadablePassword;
        if ((hex.empty() || !r.password.empty()) && !Zu::PasswordCipher::encode(r.password, &hex)) {
            why = "The password cannot be stored as it is (blanks at its ends?).";
            return false;
        }
        out.setString(r.name, "ip", r.host);
        out.setInt(r.name, "port", r.port);
        out.setString(r.name, "username", r.userName);
        out.setString(r.name, "password", hex);
        out.setString(r.name, "auto_connect", r.autoConnect ? "Yes" : "No");
    }
    // What the present file holds beyond the servers stays: a file that cannot
    // be read is not written over, and entries that are not servers are kept.
    Zu::IniFile present;
    if (!readStore(path, &present, &why)) return false;
    for (const std::string& section : present.sectionNames()) {
        if (out.hasSection(section)) continue;  // replaced by a server of that name
        std::string reason;
        recordOf(present, section, &reason);
        if (reason.empty()) continue;  // a server the caller left out: removed
        // Kept as it stands, also a section without keys (a half-typed entry).
        out.addSection(section);
        for (const std::string& key : present.keyNames(section))
            out.setString(section, key, present.getString(section, key, ""));
    }
    if (out.write(path, 0600) != 0) {
        const int error = errno;
        why = "Failed to save " + path + ": " + Zu::SafeFile::errorText(error);
        if (error == ELOOP) why += " (it is left as it is)";
        return false;
    }
    return true;
}

}  // namespace model::ServerRegistry
