/*
 * Puts DVR::UserTable through lookups, permission checks, edits and the round trip through the
 * USER section of a Zu::IniFile. Load tests fill such a section in memory, several of them by
 * userSection, pass it to load and compare single slots. Round-trip tests save a table, load the
 * written section into a fresh one and expect the two to be equal. The table holds more slots than
 * the 20 in use, and many cases pin what happens at that border.
 */
#include <gtest/gtest.h>

#include "config/Config.h"
#include "foundation/PasswordCipher.h"
#include "foundation/Settings.h"

namespace {

using DVR::UserTable;

// A USER section as a recorder writes it.
Zu::IniFile userSection(int count, const std::vector<std::string>& ids,
                        const std::vector<std::string>& passwords,
                        const std::vector<int>& permissions, const std::string& hidden = "") {
    // Each entry is followed by one blank, the last one too, so {"A", "B"} becomes "A B ". The
    // lists may differ in length and may disagree with count; the tests on short lists and large
    // counts rely on that.
    std::string idText, passwordText, permissionText;
    for (const auto& id : ids)
        idText += id + " ";
    for (const auto& password : passwords) {
        std::string hex;
        // A width of 40 gives 80 hex digits even for an empty password, so each password leaves a
        // token in the list and the ones after it keep their slots. EXPECT is used because a
        // function that returns a value cannot hold a fatal ASSERT.
        EXPECT_TRUE(Zu::PasswordCipher::encode(password, &hex, 40));
        passwordText += hex + " ";
    }
    for (int permission : permissions)
        permissionText += std::to_string(permission) + " ";
    Zu::IniFile store;
    store.setInt("USER", "userCount", count);
    store.setString("USER", "id", idText);
    store.setString("USER", "password", passwordText);
    store.setString("USER", "permission", permissionText);
    // Without flags the key is left out, so load also meets sections that have no hidden entry.
    if (!hidden.empty()) store.setString("USER", "hidden", hidden);
    return store;
}

TEST(UserTable, ConstructorTable) {
    UserTable users;
    EXPECT_EQ(users.userCount(), 20);
    EXPECT_EQ(users.id(0), "Admin");
    // 0x11 is 17, the search bit 16 and the setup bit 1 together.
    EXPECT_EQ(users.permission(0), 0x11);
    EXPECT_EQ(users.id(1), "Guest");
    EXPECT_EQ(users.permission(1), 0);
    EXPECT_EQ(users.id(2), "User1");
    EXPECT_EQ(users.id(99), "User98");
    // Slot 57 lies beyond the 20 in use and still holds the constructor's default password.
    EXPECT_EQ(users.password(57), Zu::Settings::defaultUserPassword());
    EXPECT_EQ(users.id(100), "");  // outside the table
    EXPECT_FALSE(users.hidden(0, 15));
}

TEST(UserTable, LookupIsCaseInsensitiveFirstMatchAmongSlotsInUse) {
    UserTable users;
    users.setUser(5, "admin", "x", 0x10);   // a second spelling later in the table
    users.setUser(30, "Night", "x", 0x11);  // beyond the 20 slots in use
    EXPECT_EQ(users.find("ADMIN"), 0);
    // Slot 0 and slot 5 match alike when case is ignored. The lower slot wins, so the answer is
    // 0x11 and not the 0x10 of slot 5.
    EXPECT_EQ(users.permissionOf("aDmIn"), 0x11);
    EXPECT_EQ(users.find("Night"), -1);
    // A name that is not found has no permissions at all, the same value as an account with none.
    EXPECT_EQ(users.permissionOf("nobody"), 0);
    EXPECT_EQ(users.permissionOf(""), 0);
}

TEST(UserTable, PermissionChecks) {
    UserTable users;
    users.setUser(2, "searcher", "", 16);
    users.setUser(3, "setter", "", 1);
    users.setUser(4, "both", "", 17);
    struct Case {
        const char* user;
        int bit;
        bool allowed;
        const char* message;
    };
    const Case cases[] = {
        {"searcher", UserTable::kPermissionSearch, true, ""},
        {"searcher", UserTable::kPermissionSetup, false,
         "'searcher' have not a 'Setup' permission!"},
        {"setter", UserTable::kPermissionSetup, true, ""},
        {"setter", UserTable::kPermissionSearch, false, "'setter' have not a 'Search' permission!"},
        {"BOTH", UserTable::kPermissionSetup, true, ""},
        {"both", UserTable::kPermissionSearch, true, ""},
        {"Guest", UserTable::kPermissionSearch, false, "'Guest' have not a 'Search' permission!"},
        {"stranger", UserTable::kPermissionSetup, false,
         "'stranger' have not a 'Setup' permission!"},
        {"", UserTable::kPermissionSearch, false, ""},  // refused silently
    };
    for (const Case& c : cases) {
        // The message starts out filled so that an allowed check, and the silent refusal of an
        // empty name, must clear it. Starting empty, the comparison with "" would pass even if
        // nothing were written.
        std::string message = "stale";
        EXPECT_EQ(DVR::checkPermission(users, c.user, c.bit, &message), c.allowed) << c.user;
        EXPECT_EQ(message, c.message) << c.user;
    }
}

TEST(UserTable, UserCountFiveLoadsFiveSlotsAndReadsTwentyAfterwards) {
    UserTable users;
    // "Extra" stands in all three lists but is the sixth entry, and the section's count of 5 ends
    // the loading before it. The count bounds what is read; it does not become the table's own
    // count.
    users.load(userSection(5, {"Boss", "Guard", "Clerk", "Tech", "Night", "Extra"},
                           {"pw1", "pw2", "pw3", "pw4", "pw5", "pw6"}, {17, 16, 0, 1, 16, 1}));
    EXPECT_EQ(users.userCount(), 20);
    EXPECT_EQ(users.id(0), "Boss");
    EXPECT_EQ(users.password(4), "pw5");
    EXPECT_EQ(users.permission(3), 1);
    EXPECT_EQ(users.id(5), "User4");  // beyond the count: constructor values
    EXPECT_EQ(users.password(5), Zu::Settings::defaultUserPassword());
    EXPECT_EQ(users.id(19), "User18");
    EXPECT_EQ(users.permission(5), 0);
}

TEST(UserTable, ShortListsFillOnlyTheSlotsAllThreeCover) {
    UserTable users;
    // Three ids, two passwords and four permissions cover two slots completely. Slot 2 therefore
    // keeps its constructor values, although an id "C" and a permission 1 were given for it.
    users.load(userSection(20, {"A", "B", "C"}, {"p", "q"}, {1, 1, 1, 1}));
    EXPECT_EQ(users.id(1), "B");
    EXPECT_EQ(users.id(2), "User1");
    EXPECT_EQ(users.permission(2), 0);

    UserTable big;
    big.load(userSection(1000, {"A"}, {"p"}, {1}));  // a count beyond the table
    EXPECT_EQ(big.id(0), "A");
    EXPECT_EQ(big.userCount(), 20);
}

TEST(UserTable, HiddenFlagsPerChannelSlotAfterSlot) {
    // Slot 0 hides channel 3, slot 1 channels 0 and 15.
    std::string hidden = "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 ";
    // The flags lie in one flat list, 16 to a slot, so channel 15 of slot 1 is flag 1 * 16 + 15 =
    // 31, the last one given here.
    hidden += "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 ";
    UserTable users;
    users.load(userSection(2, {"Admin", "Guard"}, {"a", "b"}, {17, 16}, hidden));
    EXPECT_TRUE(users.isChannelHidden("admin", 3));
    EXPECT_FALSE(users.isChannelHidden("admin", 2));
    EXPECT_TRUE(users.isChannelHidden("GUARD", 0));
    EXPECT_TRUE(users.isChannelHidden("Guard", 15));
    // Channel 16 is outside a slot's 16 flags and reads as not hidden, as does any channel asked
    // for an unknown user.
    EXPECT_FALSE(users.isChannelHidden("Guard", 16));
    EXPECT_FALSE(users.isChannelHidden("nobody", 3));

    Zu::IniFile written;
    ASSERT_TRUE(users.save(written));
    const std::string text = written.getString("USER", "hidden", "");
    // 20 slots of 16 flags, each a digit and a blank, make 640 characters. The first 64 belong to
    // the two slots that were loaded.
    EXPECT_EQ(text.size(), 20u * 16 * 2);
    EXPECT_EQ(text.substr(0, 64), hidden);
}

TEST(UserTable, HiddenFlagsBeyondTheSlotsInUseAreNotTakenFromTheDocument) {
    // The table writes the flags of its 20 slots in use; flags a document
    // gives beyond them would be held but never written, so a saved and
    // reloaded table would differ from the one that was saved.
    std::string hidden;
    // 320 zeros fill slots 0 to 19, so that the four flags added next fall on channels 0 to 3 of
    // slot 20.
    for (int i = 0; i < 20 * 16; ++i)
        hidden += "0 ";
    hidden += "1 1 1 1 ";  // slot 20
    UserTable users;
    users.load(userSection(2, {"Admin", "Guard"}, {"a", "b"}, {17, 16}, hidden));
    EXPECT_FALSE(users.hidden(20, 0));

    Zu::IniFile written;
    ASSERT_TRUE(users.save(written));
    UserTable again;
    again.load(written);
    EXPECT_TRUE(again == users);
}

TEST(UserTable, UsersBeyondTheSlotsInUseAreNotTakenFromTheDocument) {
    // The same for the users: a document with a userCount above 20 gave the
    // table a 21st user that it held but never wrote back.
    std::vector<std::string> ids, passwords;
    std::vector<int> permissions;
    for (int slot = 0; slot < 21; ++slot) {
        ids.push_back("Person" + std::to_string(slot));
        passwords.push_back("pw" + std::to_string(slot));
        // Only the 21st user gets a permission other than 0, so if it were taken over, its
        // permission would show it as well as its name.
        permissions.push_back(slot == 20 ? 17 : 0);
    }
    UserTable users;
    users.load(userSection(21, ids, passwords, permissions));
    EXPECT_EQ(users.id(19), "Person19");
    EXPECT_EQ(users.password(19), "pw19");
    EXPECT_EQ(users.id(20), UserTable().id(20)) << "slot 20 is not in use";
    EXPECT_EQ(users.password(20), UserTable().password(20));
    EXPECT_EQ(users.permission(20), 0);

    Zu::IniFile written;
    ASSERT_TRUE(users.save(written));
    UserTable again;
    again.load(written);
    EXPECT_TRUE(again == users);
}

TEST(UserTable, PasswordsOfAnyLengthKeepTheListsAligned) {
    UserTable users;
    const std::string lengths[] = {"",
                                   "0000",
                                   std::string(40, 'a'),
                                   std::string(41, 'b'),
                                   std::string(47, 'c'),
                                   "pass word",
                                   std::string(100, 'd')};
    // The index serves as name suffix and as permission, so a list that slipped by one slot shows
    // up in the comparison after loading.
    for (int i = 0; i < 7; ++i)
        users.setUser(i, std::string(1, 'u') + char('0' + i), lengths[i], i);
    Zu::IniFile written;
    ASSERT_TRUE(users.save(written));

    const auto pieces = DVR::splitBlanks(written.getString("USER", "password", ""));
    // One token for each slot in use. "pass word" does not split into two, because the list holds
    // hex digits and not the password's own blank.
    ASSERT_EQ(pieces.size(), 20u);
    EXPECT_EQ(pieces[0].size(), 80u);  // empty: 40 blanks
    EXPECT_EQ(pieces[1].size(), 80u);
    // Exactly 40 characters need no padding beyond the minimum width.
    EXPECT_EQ(pieces[2].size(), 80u);
    EXPECT_EQ(pieces[3].size(), 96u);  // 41 characters: 48 with the padding
    EXPECT_EQ(pieces[4].size(), 96u);
    // 100 characters are padded to 104, the next multiple of 8, which gives 208 hex digits.
    EXPECT_EQ(pieces[6].size(), 208u);

    UserTable back;
    back.load(written);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(back.password(i), lengths[i]) << i;
        EXPECT_EQ(back.permission(i), i);
    }
    EXPECT_TRUE(back == users);
}

TEST(UserTable, ReadsPasswordsPaddedToEightToo) {
    // A document whose user passwords were padded to 8 reads the same passwords.
    std::string hex;
    ASSERT_TRUE(Zu::PasswordCipher::encode("1234", &hex, 8));
    // Four characters padded to one block of 8 give 16 hex digits, not the 80 that a saved table
    // has. Loading must therefore go by the blanks between the tokens and not by a fixed width.
    ASSERT_EQ(hex.size(), 16u);
    Zu::IniFile store;
    store.setInt("USER", "userCount", 1);
    store.setString("USER", "id", "Admin ");
    store.setString("USER", "permission", "17 ");
    store.setString("USER", "password", hex + " ");
    UserTable users;
    users.load(store);
    EXPECT_EQ(users.password(0), "1234");
}

TEST(UserTable, UndecipherablePasswordKeepsTheSlotsPassword) {
    Zu::IniFile store;
    store.setInt("USER", "userCount", 2);
    store.setString("USER", "id", "Admin Guard ");
    store.setString("USER", "permission", "17 16 ");
    std::string good;
    ASSERT_TRUE(Zu::PasswordCipher::encode("guardpw", &good, 40));
    // The bad token still takes up its place in the list, so the good password after it belongs to
    // slot 1.
    store.setString("USER", "password", "ABC " + good + " ");  // not whole blocks
    UserTable users;
    // A password other than the default tells a slot left alone from one set back to its default.
    users.setUser(0, "Admin", "before", 17);
    testing::internal::CaptureStdout();
    users.load(store);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(users.password(0), "before");
    EXPECT_EQ(users.password(1), "guardpw");
    // Whatever load prints about the failure, neither the kept password nor the one that was read
    // may appear in it.
    EXPECT_EQ(out.find("before"), std::string::npos);
    EXPECT_EQ(out.find("guardpw"), std::string::npos);
}

TEST(UserTable, InvalidIdsAreRefusedAndNothingIsWritten) {
    // Ids are saved in a blank-separated list, so "two words" would come back as two ids and move
    // the later users by a slot, and an empty id would leave no token.
    const char* bad[] = {"", " ", "\t", "two words", "line\nbreak"};
    for (const char* id : bad) {
        UserTable users;
        users.setUser(7, id, "pw", 0);
        EXPECT_EQ(users.invalidSlot(), 7);
        Zu::IniFile store;
        EXPECT_FALSE(users.save(store)) << "'" << id << "'";
        // The refusal comes before the first write: the store does not even have the section, so
        // no partly written user list can be left behind.
        EXPECT_FALSE(store.hasSection("USER"));
    }
    UserTable unused;
    unused.setUser(20, "", "", 0);  // beyond the slots in use: never written
    EXPECT_EQ(unused.invalidSlot(), -1);
}

// Has the signature of the real encoder and passes everything on to it except one password, for
// which it reports failure. save takes it as its second argument.
bool failingEncoder(const std::string& password, std::string* hex, int minWidth) {
    if (password == "unencipherable") return false;
    return Zu::PasswordCipher::encode(password, hex, minWidth);
}

TEST(UserTable, PasswordThatCannotBeEncipheredRefusesTheSave) {
    UserTable users;
    users.setUser(3, "Clerk", "unencipherable", 0);
    Zu::IniFile store;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(users.save(store, failingEncoder));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("unencipherable"), std::string::npos);
    // Slot 3 is the one that fails, and the three slots before it leave no trace in the store
    // either.
    EXPECT_FALSE(store.hasSection("USER"));
}

TEST(UserTable, AddUserReplacesByNameOrTakesAFreeSlot) {
    UserTable users;
    EXPECT_EQ(users.addUser("operator", "op-pw", 0x10), 2);  // User1 was free
    EXPECT_EQ(users.addUser("viewer", "v", 0), 3);
    // The match ignores case, so slot 0 is reused, and it takes the new spelling along with the
    // new password.
    EXPECT_EQ(users.addUser("ADMIN", "new-admin", 0x11), 0);  // same account
    EXPECT_EQ(users.id(0), "ADMIN");
    EXPECT_EQ(users.password(0), "new-admin");
    EXPECT_EQ(users.addUser("bad name", "x", 0), -1);
    EXPECT_EQ(users.addUser("", "x", 0), -1);
    // Admin, Guest, operator and viewer hold 4 of the 20 slots, which leaves 16. The two refused
    // names above must not have used one up, or this loop would run out.
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(users.addUser("extra" + std::to_string(i), "x", 0), 0);
    EXPECT_EQ(users.addUser("onetoomany", "x", 0), -1);  // 20 slots in use
}

}  // namespace
