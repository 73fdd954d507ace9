// The server list as the window loads it, against the recorder simulator: an
// entry whose stored password cannot be deciphered stays in the tree, its
// login is refused by the recorder with "Invalid Password", and saving the
// list keeps the stored text until a new password is set.
#include <QTreeWidget>

#include "PartsFixture.h"
#include "foundation/IniFile.h"
#include "shell/CServerListPane.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

class ServerListFileTest : public PartsFixture {};

TEST_F(ServerListFileTest, AnUndecipherablePasswordKeepsItsEntryAndTheRecorderRefusesItsLogin) {
    e2e::SimulatorProcess recorder;
    ASSERT_TRUE(recorder.start({"--name", "DVR"}));
    // Written under another key, or damaged: not whole cipher blocks.
    open("[Lobby]\nip = 127.0.0.1\nport = " + std::to_string(recorder.port()) +
         "\nusername = Admin\npassword = 0A1B2C\nauto_connect = No\n");
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
    const int id = idOf("Lobby");
    ASSERT_GE(id, 0) << "the entry stays in the list";
    ASSERT_NE(serverList().rootOf(id), nullptr) << "and in the tree";

    main().controller().connectEntry(id);
    ASSERT_TRUE(waitUntil([&] { return prompt.has(QStringLiteral("[Lobby] Invalid Password")); }, 10s))
        << prompt.texts.join('|').toStdString() << recorder.output();
    EXPECT_FALSE(main().controller().entry(id)->isLoggedIn());

    // Another entry added: the list is saved, the stored text kept as it was.
    model::ServerRecord other{"Yard", "127.0.0.1", 5000, "Admin", "00000000", false};
    QString error;
    ASSERT_GE(main().controller().addEntry(other, &error), 0) << error.toStdString();
    Zu::IniFile file(folders.dataFile("serverList.ini"));
    EXPECT_EQ(file.getString("Lobby", "password", ""), "0A1B2C");
}

}  // namespace
