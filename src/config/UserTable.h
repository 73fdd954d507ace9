#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Encoding.h"
#include "foundation/IniFile.h"

namespace DVR {

// The recorder's own user accounts (section "USER"): 100 slots of id,
// password, permission bits and per-channel hidden flags, of which the first
// 20 are in use. The client checks the Setup and Search bits of the user it
// logs in with and carries the rest for the setup library.
class UserTable {
  public:
    static constexpr int kSlots = 100;
    static constexpr int kChannels = 16;
    static constexpr int kUserCount = 20;
    static constexpr int kPermissionSetup = 0x01;
    static constexpr int kPermissionSearch = 0x10;

    // Slot 0 "Admin" with Setup and Search, slot 1 "Guest", then "User1" to
    // "User98" without permissions; every password the default recorder-user
    // password setting; nothing hidden.
    UserTable();

    int userCount() const { return userCount_; }

    // Out-of-range slots read as an empty id and password, permission 0.
    const std::string& id(int slot) const;
    const std::string& password(int slot) const;
    int permission(int slot) const;
    bool hidden(int slot, int channel) const;

    // False (nothing changed) for a slot outside 0..99.
    bool setUser(int slot, const std::string& id, const std::string& password, int permission);
    void setHidden(int slot, int channel, bool hidden);

    // The first slot in use whose id equals `name` without regard to letter
    // case; -1 when none does.
    int find(const std::string& name) const;
    // The permission of that slot; 0 for a name the table does not hold.
    int permissionOf(const std::string& name) const;
    // Whether `channel` (0-based) is hidden from that user; false when unknown.
    bool isChannelHidden(const std::string& name, int channel) const;

    // Gives `name` the password and permission: in its own slot when the
    // table holds the name, else in the first slot in use that still has its
    // built-in "User%d" id. The slot, or -1 when the name is not a valid id
    // (empty or holding white space) or no slot is free.
    int addUser(const std::string& name, const std::string& password, int permission);

    // The first slot in use whose id is empty or holds white space, which
    // would shift the written lists against each other; -1 when there is none.
    int invalidSlot() const;
    static bool isValidId(const std::string& id);

    // Fills the slots that the lists give, of the 20 slots in use (the ones
    // save writes; at most userCount, and only while all three lists have a
    // piece), and their hidden flags; then userCount is 20 again. A password
    // that cannot be deciphered keeps the slot's previous password.
    void load(const Zu::IniFile& store);
    // False, and nothing written, when an id is invalid or a password cannot
    // be enciphered or has blanks at its ends (it would read back without them).
    bool save(Zu::IniFile& store, PasswordEncoder encode = &Zu::PasswordCipher::encode) const;

    bool operator==(const UserTable&) const = default;

  private:
    bool validSlot(int slot) const { return slot >= 0 && slot < kSlots; }

    std::array<std::string, kSlots> id_;
    std::array<std::string, kSlots> password_;
    std::array<int, kSlots> permission_{};
    int userCount_ = kUserCount;
    std::array<uint8_t, kSlots * kChannels> hidden_{};  // slot after slot, 16 per slot
};

// Whether `user` may take the action of `permissionBit` (kPermissionSetup or
// kPermissionSearch). When refused for a user name, *message gets the text to
// show ("'%s' have not a 'Setup' permission!"); an empty name is refused
// without a message.
bool checkPermission(const UserTable& users, const std::string& user, int permissionBit,
                     std::string* message);

}  // namespace DVR
