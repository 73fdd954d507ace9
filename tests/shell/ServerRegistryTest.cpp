#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/IniFile.h"
#include "shell/ServerRegistry.h"
#include "support/TempDir.h"

namespace {

using shell::ServerRecord;
namespace Registry = shell::ServerRegistry;

TEST(ServerRegistryTest, RoundTripInNameOrderWithPasswordsDeciphered) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    // The records are out of name order on purpose: Annex, the last one here, has to come back
    // first.
    std::vector<ServerRecord> servers = {
        {"Warehouse", "10.0.0.7", 5000, "admin", "1234", true},
        {"Gate", "gate.example", 6000, "guard", "a-12-char-pw", false},
        {"Annex", "127.0.0.1", 5000, "Admin", "", false},
    };
    ASSERT_TRUE(Registry::save(path, servers));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits alone: the owner may read and write, nobody else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto back = Registry::load(path);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], servers[2]);
    EXPECT_EQ(back[1], servers[1]);
    EXPECT_EQ(back[2], servers[0]);

    // The file is read as plain INI text here, past the registry, to see the passwords as they are
    // stored.
    Zu::IniFile ini(path);
    EXPECT_EQ(ini.getString("Warehouse", "password", "").size(), 16u)
        << "a four-character password fills one cipher block";
    // Twelve characters need a second cipher block, so the stored text doubles from 16 to 32.
    EXPECT_EQ(ini.getString("Gate", "password", "").size(), 32u);
    EXPECT_EQ(ini.getString("Warehouse", "auto_connect", ""), "Yes");
    EXPECT_EQ(ini.toText().find("1234"), std::string::npos) << "no password in the clear";
}

TEST(ServerRegistryTest, ReadingRulesOfTheFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    ASSERT_TRUE(
        veyra_test::writeFile(path,
                              "[NoPort]\nip = h\nusername = u\n"
                              "[ZeroPort]\nip = h\nport = 0\nusername = u\n"
                              "[TextPort]\nip = h\nport = abc\nusername = u\n"
                              "[NoHost]\nport = 1\nusername = u\n"
                              "[Lower]\nip = h\nport = 7\nusername = u\nauto_connect = yes\n"));
    auto servers = Registry::load(path);
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].name, "Lower");
    EXPECT_FALSE(servers[0].autoConnect) << "only \"Yes\" reads as true";
    EXPECT_EQ(servers[1].name, "NoPort");
    EXPECT_EQ(servers[1].port, 5000);
    EXPECT_TRUE(Registry::load(dir.file("missing.ini")).empty());
}

TEST(ServerRegistryTest, RecordsThatWouldNotReadBackAreRefusedAndTheOldFileKept) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    std::vector<ServerRecord> good = {{"A", "h", 5000, "u", "p", false}};
    ASSERT_TRUE(Registry::save(path, good));
    const std::string before = veyra_test::readFile(path);
    // Each record breaks one rule. The line break in B's host would add a port line of its own,
    // and C's name would close its section and start another.
    const ServerRecord bad[] = {
        {"", "h", 5000, "u", "p", false},       {"B", "h\nport = 1", 5000, "u", "p", false},
        {"C]\n[D", "h", 5000, "u", "p", false}, {" E", "h", 5000, "u", "p", false},
        {"F", "h", 0, "u", "p", false},         {"G", "h", 5000, "", "p", false},
        {"H", "h", 5000, "u", " p ", false},  // would be read back as "p"
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(Registry::validate(b).empty()) << b.name;
        // The valid record goes along to show that nothing is saved in part: one bad entry and the
        // file keeps its old text.
        EXPECT_FALSE(Registry::save(path, {good[0], b})) << b.name;
        EXPECT_EQ(veyra_test::readFile(path), before);
    }
}

}  // namespace
