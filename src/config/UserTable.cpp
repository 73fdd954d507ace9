/*
 * Keeps the recorder's accounts in parallel arrays indexed by slot and moves them to and from the
 * USER section as blank-separated lists. Lookups by name go through find, which ignores letter
 * case and sees just the slots in use, while the slot accessors accept 0 to 99. White space in an
 * id would split it into two pieces, so addUser refuses it on entry and save checks again before
 * writing. checkPermission builds on the lookup and words the refusal.
 */
#include "UserTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Settings.h"

namespace DVR {

namespace {

constexpr const char* kSection = "USER";

// Lives as long as the program, because id and password return a reference to it for a slot out of
// range.
const std::string kEmpty;

// Slot 2 gives User1 and slot 99 gives User98. addUser compares ids with these names to recognise
// a free slot, so changing them here would make slots already stored under the old names look
// taken.
std::string builtInId(int slot) {
    if (slot == 0) return "Admin";
    if (slot == 1) return "Guest";
    return "User" + std::to_string(slot - 1);
}

}  // namespace

UserTable::UserTable() {
    const std::string defaultPassword = Zu::Settings::defaultUserPassword();
    for (int slot = 0; slot < kSlots; ++slot) {
        id_[size_t(slot)] = builtInId(slot);
        password_[size_t(slot)] = defaultPassword;
    }
    permission_[0] = kPermissionSetup | kPermissionSearch;
}

const std::string& UserTable::id(int slot) const {
    return validSlot(slot) ? id_[size_t(slot)] : kEmpty;
}

const std::string& UserTable::password(int slot) const {
    return validSlot(slot) ? password_[size_t(slot)] : kEmpty;
}

int UserTable::permission(int slot) const {
    return validSlot(slot) ? permission_[size_t(slot)] : 0;
}

bool UserTable::hidden(int slot, int channel) const {
    // The channel is checked as well as the slot, since slot 2 with channel 16 would give index
    // 48, the first flag of slot 3.
    return validSlot(slot) && channel >= 0 && channel < kChannels &&
           hidden_[size_t(slot * kChannels + channel)] != 0;
}

bool UserTable::setUser(int slot, const std::string& id, const std::string& password,
                        int permission) {
    if (!validSlot(slot)) return false;
    id_[size_t(slot)] = id;
    password_[size_t(slot)] = password;
    permission_[size_t(slot)] = permission;
    return true;
}

void UserTable::setHidden(int slot, int channel, bool hidden) {
    if (validSlot(slot) && channel >= 0 && channel < kChannels)
        hidden_[size_t(slot * kChannels + channel)] = hidden ? 1 : 0;
}

int UserTable::find(const std::string& name) const {
    for (int slot = 0; slot < std::min(userCount_, kSlots); ++slot)
        if (equalsIgnoreCase(id_[size_t(slot)], name)) return slot;
    return -1;
}

int UserTable::permissionOf(const std::string& name) const {
    const int slot = find(name);
    return slot < 0 ? 0 : permission_[size_t(slot)];
}

bool UserTable::isChannelHidden(const std::string& name, int channel) const {
    return hidden(find(name), channel);
}

int UserTable::addUser(const std::string& name, const std::string& password, int permission) {
    if (!isValidId(name)) return -1;
    int slot = find(name);
    // Runs only for a name without a slot and stops at the first match. Starting the choice at
    // slot 2 keeps Admin and Guest from being given away, even while they bear their built-in ids.
    for (int s = 0; slot < 0 && s < std::min(userCount_, kSlots); ++s)
        if (s >= 2 && id_[size_t(s)] == builtInId(s)) slot = s;
    if (slot < 0) return -1;
    setUser(slot, name, password, permission);
    return slot;
}

bool UserTable::isValidId(const std::string& id) {
    return !id.empty() && std::none_of(id.begin(), id.end(), [](char c) {
        // std::isspace is undefined for a negative char, which bytes above 127 are where char is
        // signed; hence the cast.
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    });
}

int UserTable::invalidSlot() const {
    for (int slot = 0; slot < std::min(userCount_, kSlots); ++slot)
        if (!isValidId(id_[size_t(slot)])) return slot;
    return -1;
}

void UserTable::load(const Zu::IniFile& store) {
    const int count = store.getInt(kSection, "userCount", 0);
    const std::vector<std::string> ids = splitBlanks(store.getString(kSection, "id", ""));
    const std::vector<std::string> permissions =
        splitBlanks(store.getString(kSection, "permission", ""));
    const std::vector<std::string> passwords =
        splitBlanks(store.getString(kSection, "password", ""));

    // The users of the slots in use, the ones save writes: a document that
    // counts more would give the table users it holds but never writes back.
    const size_t slots = std::min({size_t(std::clamp(count, 0, kUserCount)), ids.size(),
                                   permissions.size(), passwords.size()});
    // A userCount of 25 with 20 ids, 20 permissions and 18 passwords fills slots 0 to 17; a
    // negative count is clamped to 0 before it becomes a size_t. Later slots keep what they held.
    for (size_t slot = 0; slot < slots; ++slot) {
        id_[slot] = ids[slot];
        permission_[slot] = Zu::StringUtil::leadingInt(permissions[slot]);
        if (!Zu::PasswordCipher::decode(passwords[slot], &password_[slot]))
            printf("UserTable::load password of slot %zu cannot be deciphered; kept\n", slot);
    }
    // The flags of the slots in use, likewise.
    readList(store, kSection, "hidden", ListKind::Flag,
             std::span<uint8_t>(hidden_.data(), size_t(kUserCount) * kChannels));
    userCount_ = kUserCount;
}

bool UserTable::save(Zu::IniFile& store, PasswordEncoder encode) const {
    const int bad = invalidSlot();
    if (bad >= 0) {
        printf("UserTable::save user slot %d has an empty id or one with blanks\n", bad);
        return false;
    }
    const size_t slots = size_t(std::min(userCount_, kSlots));
    // The lists are gathered here first and reach the store after the loop, so a password refused
    // in a late slot still leaves the store as it was.
    std::string ids, permissions, passwords;
    for (size_t slot = 0; slot < slots; ++slot) {
        std::string cipher;
        if (!Zu::PasswordCipher::readsBack(password_[slot])) {
            printf("UserTable::save password of slot %zu has blanks at its ends\n", slot);
            return false;
        }
        if (!encode(password_[slot], &cipher, kDocumentPasswordWidth)) {
            printf("UserTable::save password of slot %zu cannot be enciphered\n", slot);
            return false;
        }
        ids += id_[slot] + " ";
        permissions += std::to_string(permission_[slot]) + " ";
        passwords += cipher + " ";
    }
    store.setInt(kSection, "userCount", int(slots));
    store.setString(kSection, "id", ids);
    store.setString(kSection, "permission", permissions);
    store.setString(kSection, "password", passwords);
    store.setString(
        kSection, "hidden",
        listText(ListKind::Flag, std::span<const uint8_t>(hidden_.data(), slots * kChannels)));
    return true;
}

bool checkPermission(const UserTable& users, const std::string& user, int permissionBit,
                     std::string* message) {
    if (message) message->clear();
    if (user.empty()) return false;
    // Permission 17 (0x11) has both bits, while 16 passes for Search alone. An unknown name has
    // permission 0 and is refused with the message.
    if ((users.permissionOf(user) & permissionBit) != 0) return true;
    if (message) {
        const char* action = permissionBit == UserTable::kPermissionSetup ? "Setup" : "Search";
        *message = "'" + user + "' have not a '" + action + "' permission!";
    }
    return false;
}

}  // namespace DVR
