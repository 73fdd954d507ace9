// The Setup command against the recorder simulator, with a scripted setup
// library in place of the real ones: which library a model loads and what it
// is given, what is sent back (the document, or the image adjustments put
// back), and the ways a setup ends early — an abort notice from another
// server, a refused permission, a connection dropped while the library is
// open, an upgrading server, a library that cannot be loaded.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SimulatorProcess.h"
#include "foundation/PasswordCipher.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "model/DockIds.h"
#include "model/SetupLibraryChoice.h"
#include "shell/RemoteSetup.h"
#include "shell/ServerCommands.h"
#include "support/qt/QtTestSupport.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// The whole text is compared, line break included, both to prove that the question was asked and
// to prove that it was not.
const QString kChanged = QStringLiteral("Config. was changed!\r\nDo you want to save?");

// Makes one section of the server list. The password is stored in its encoded form, and
// auto_connect is off so that the tests decide when a server connects.
std::string serverSection(const std::string& name, int port, const std::string& user = "Admin",
                          const std::string& password = "00000000") {
    std::string hex;
    Zu::PasswordCipher::encode(password, &hex);
    return "[" + name + "]\nip = 127.0.0.1\nport = " + std::to_string(port) +
           "\nusername = " + user + "\npassword = " + hex + "\nauto_connect = No\n";
}

// A file that does not exist gives an empty list and no error. The tests rely on this to see that
// no library was called.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Compares whole lines, so a word that is merely part of a longer line does not count as found.
bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Counts by message type what the recorder received on its command connection. Type 7 is the
// configuration upload, so a count of 0 means the document was not sent.
int countIn(const SimulatorProcess& sim, int type) {
    int n = 0;
    for (const JournalEntry& e : sim.journal("command", "in"))
        n += e.type == type;
    return n;
}

// Keeps the entries themselves and not just their number, because the tests look at the bytes of
// the image adjustment.
std::vector<JournalEntry> imageAdjusts(const SimulatorProcess& sim) {
    std::vector<JournalEntry> out;
    for (const JournalEntry& e : sim.journal("command", "in"))
        if (e.type == 101) out.push_back(e);
    return out;
}

class RemoteSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // Empty means TMPDIR was not set at all, which is kept apart from a variable set to an
        // empty text so that TearDown restores the right one.
        oldTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        // Points temporary files at a folder of this test, so that leftoverFiles() sees no copies
        // made by anything else.
        setenv("TMPDIR", tmp_.path().c_str(), 1);
        record_ = program_.file("record.txt");
        setenv("VEYRA_TEST_SETUP_RECORD", record_.c_str(), 1);
        unsetenv("VEYRA_TEST_SETUP_EDIT");
        unsetenv("VEYRA_TEST_SETUP_WAIT");
        fs::create_directories(program_.file("setup"));
        // One library is installed under both names. Its behaviour is the same, so the recorded
        // path is what tells which name was chosen.
        fs::copy_file(VEYRA_TEST_SETUP_PLUGIN, program_.file("setup/kelp.so"));
        fs::copy_file(VEYRA_TEST_SETUP_PLUGIN, program_.file("setup/kelp2.so"));
    }
    void TearDown() override {
        // The frame goes first, while the environment and the folders it was opened with are still
        // in place.
        frame_.reset();
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        unsetenv("VEYRA_TEST_SETUP_RECORD");
        unsetenv("VEYRA_TEST_SETUP_EDIT");
        unsetenv("VEYRA_TEST_SETUP_WAIT");
    }

    void open(const std::string& serverList) {
        veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverList);
        frame_ = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame_->resize(1280, 800);
        frame_->show();
        pane_ = static_cast<CServerListPane*>(frame_->dockContent(DockIds::kServer));
        ASSERT_NE(pane_, nullptr);
        setup_ = frame_->findChild<RemoteSetup*>();
        ASSERT_NE(setup_, nullptr);
        setup_->setProgramFolder(QString::fromStdString(program_.path()));
    }
    ConnectionController& controller() { return frame_->controller(); }
    int connect(const std::string& name) {
        model::ServerEntry* e = controller().entryByName(name);
        if (!e) return -1;
        const int id = e->id();
        controller().connectEntry(id);
        const bool ok = waitUntil(
            [&] {
                QTreeWidgetItem* root = pane_->rootOf(id);
                return root && e->isLoggedIn() && root->childCount() == 3 &&
                       root->child(0)->childCount() > 0;
            },
            20s);
        return ok ? id : -1;
    }
    // The Setup command as a person gives it: select the server, Setup.
    void runSetup(int id) {
        pane_->selectEntry(id);
        QAction* setup = frame_->serverCommands().setupAction();
        ASSERT_TRUE(setup->isEnabled());
        setup->trigger();
    }
    std::vector<std::string> leftoverFiles() const {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(tmp_.path()))
            if (f.path().filename().string().rfind("dvr_config", 0) == 0)
                names.push_back(f.path().string());
        return names;
    }
    std::string library(const char* name) const {
        return "library " + program_.file("setup/") + name;
    }

    veyra_test::TempDir tmp_;      // the user's temporary folder
    veyra_test::TempDir program_;  // the program's folder with setup/
    std::optional<std::string> oldTmp_;
    std::string record_;
    veyra_qt_test::Folders folders_;
    // Answers the program's message boxes from a list and keeps their texts, so no test waits for
    // a person.
    veyra_qt_test::ScriptedPrompt prompt_;
    AppSettings settings_;
    // Owns the window. The two pointers below lead into it and are of no use once it has been
    // reset.
    std::unique_ptr<CMainFrame> frame_;
    CServerListPane* pane_ = nullptr;
    RemoteSetup* setup_ = nullptr;
};

TEST_F(RemoteSetupTest,
       TheModelChoosesTheLibraryWhichGetsTheSevenArgumentsAndNothingIsSentUnchanged) {
    SimulatorProcess m2, m5, m10;
    ASSERT_TRUE(m2.start({"--model", "2"}));
    ASSERT_TRUE(m5.start({"--model", "5", "--variant", "3"}, "[GENERAL]\ndeviceWord = 4660\n"));
    // This simulator runs as model 6 but reports model code 10, so the client meets a model that
    // has no setup library.
    ASSERT_TRUE(m10.start({"--model", "6"}, "[FAULTS]\nmodelCode = 10\n"));
    open(serverSection("M2", m2.port()) + serverSection("M5", m5.port()) +
         serverSection("M10", m10.port()));
    const struct {
        const char* name;
        SimulatorProcess* sim;
        const char* library;  // null: none
        const char* model;
        const char* variant;
        const char* word;
    } cases[] = {{"M2", &m2, "kelp.so", "2", "0", "0"},
                 {"M5", &m5, "kelp2.so", "5", "3", "4660"},
                 {"M10", &m10, nullptr, nullptr, nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = connect(c.name);
        ASSERT_GE(id, 0) << c.sim->output();
        // Clears the previous case's calls, so the line count below belongs to this case. A file
        // that is not there is no error.
        fs::remove(record_);
        runSetup(id);
        const std::vector<std::string> calls = lines(record_);
        if (!c.library) {
            EXPECT_TRUE(calls.empty()) << "model 10 has no setup library";
            continue;
        }
        // The library's path, name and show make three lines, the seven arguments of show seven
        // more, and the file mode and the return two: 12.
        ASSERT_EQ(calls.size(), 12u);
        EXPECT_EQ(calls[0], library(c.library));
        EXPECT_EQ(calls[1], "name");
        EXPECT_EQ(calls[2], "show");
        EXPECT_EQ(calls[3], "127.0.0.1");
        EXPECT_EQ(calls[4], "Admin");
        EXPECT_EQ(calls[5], "00000000");
        // The fourth argument is the path of the configuration copy. It must lie in the user's
        // temporary folder and carry the prefix leftoverFiles() looks for.
        EXPECT_EQ(fs::path(calls[6]).parent_path(), fs::path(tmp_.path()));
        EXPECT_EQ(fs::path(calls[6]).filename().string().rfind("dvr_config", 0), 0u) << calls[6];
        EXPECT_EQ(calls[7], c.model);
        EXPECT_EQ(calls[8], c.variant);
        EXPECT_EQ(calls[9], c.word);
        EXPECT_EQ(calls[10], "mode 600") << "the copy is private";
        EXPECT_EQ(calls[11], "returned");
        EXPECT_TRUE(leftoverFiles().empty());
    }
    // Keeps the program running a little longer, so that a late message or a delayed send would
    // still be seen by the checks below.
    veyra_qt_test::spin(300ms);
    // The client's own report of the unknown model is the only message.
    prompt_.texts.removeIf(
        [](const QString& t) { return t.contains(QStringLiteral("Unsupported Model 10")); });
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
    for (SimulatorProcess* sim : {&m2, &m5, &m10}) {
        EXPECT_EQ(countIn(*sim, 7), 0);
        EXPECT_TRUE(imageAdjusts(*sim).empty());
    }
}

TEST_F(RemoteSetupTest, AnImageChangeAnsweredNoPutsBackOnlyThatChannelsStoredValues) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "6"}));
    open(serverSection("Lobby", sim.port()));
    const int id = connect("Lobby");
    ASSERT_GE(id, 0) << sim.output();
    const DVR::ImageAdjust stored =
        controller().entry(id)->session().command()->configuration().camera(2)->image;
    // If the stored saturation were already 10, the edit would not change it and the test would
    // lose part of its meaning.
    ASSERT_NE(stored.saturation, 10);
    // Edits are written as section/key=value and separated by semicolons. Two values of one
    // channel are changed, yet a single adjustment is expected because a message carries the three
    // values together.
    setenv("VEYRA_TEST_SETUP_EDIT", "CAMERA+3/saturation=10;CAMERA+3/brightness=11", 1);
    prompt_.answers = {Prompt::Answer::kNo};
    runSetup(id);
    EXPECT_EQ(prompt_.texts, QStringList{kChanged});
    ASSERT_TRUE(waitUntil([&] { return !imageAdjusts(sim).empty(); }, 5s));
    // The first adjustment has arrived; this wait gives a second, unwanted one time to show up
    // before they are counted.
    veyra_qt_test::spin(300ms);
    const std::vector<JournalEntry> sent = imageAdjusts(sim);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GE(sent[0].head.size(), 6u);
    // The bytes follow the image adjustment's layout: two type bytes, the channel counted from 0,
    // then saturation, contrast and brightness. Section CAMERA+3 is therefore 2, and contrast is
    // sent although it was not edited.
    EXPECT_EQ(sent[0].head[2], 2) << "channel 3";
    EXPECT_EQ(sent[0].head[3], stored.saturation);
    EXPECT_EQ(sent[0].head[4], stored.contrast);
    EXPECT_EQ(sent[0].head[5], stored.brightness);
    EXPECT_EQ(countIn(sim, 7), 0) << "the document is not sent";
    EXPECT_TRUE(leftoverFiles().empty());
}

TEST_F(RemoteSetupTest, AChangeAnsweredYesIsSentAndComesBackWhenTheRecorderSendsItsDocument) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "2"}));
    open(serverSection("Lobby", sim.port()));
    const int id = connect("Lobby");
    ASSERT_GE(id, 0) << sim.output();
    setenv("VEYRA_TEST_SETUP_EDIT", "CAMERA+1/name=Front door", 1);
    prompt_.answers = {Prompt::Answer::kYes};
    runSetup(id);
    EXPECT_EQ(prompt_.texts, QStringList{kChanged});
    // The answer is yes, so the document itself must reach the recorder, and just once.
    ASSERT_TRUE(waitUntil([&] { return countIn(sim, 7) == 1; }, 5s));
    // The recorder announces the change; the client asks for the document
    // again and the server tree shows the new name.
    QTreeWidgetItem* camera1 = pane_->rootOf(id)->child(0)->child(0);
    ASSERT_TRUE(waitUntil([&] { return camera1->text(0) == QStringLiteral("Front door"); }, 10s))
        << camera1->text(0).toStdString() << "\n"
        << sim.output();
    // Section CAMERA+1 is camera 0 in the client's document. Checking it as well shows that the
    // tree's new name comes from the received configuration.
    EXPECT_EQ(controller().entry(id)->session().command()->configuration().camera(0)->name,
              "Front door");
    EXPECT_TRUE(imageAdjusts(sim).empty());
    EXPECT_TRUE(leftoverFiles().empty());
    EXPECT_EQ(prompt_.texts, QStringList{kChanged}) << "no failure shown";
}

TEST_F(RemoteSetupTest, AnAbortNoticeFromAnotherServerEndsTheSetupWithoutReadingItBack) {
    SimulatorProcess edited, other;
    ASSERT_TRUE(edited.start({"--model", "2"}));
    // The event comes from the second server and repeats at half-second steps, so the test does
    // not depend on how long connecting takes for a notice to fall into the time the library is
    // open.
    ASSERT_TRUE(other.start(
        {"--model", "2"},
        "[EVENT+1]\nat = 0.5\nevery = 0.5\ntimes = 0\nkind = log\nclass = 1\ncode = 700\n"
        "text = Backup Start.\n"));
    open(serverSection("Edited", edited.port()) + serverSection("Other", other.port()));
    const int id = connect("Edited");
    ASSERT_GE(connect("Other"), 0) << other.output();
    ASSERT_GE(id, 0);
    setenv("VEYRA_TEST_SETUP_EDIT", "CAMERA+1/name=Never sent", 1);
    // Makes the library stay open until it is told to disconnect, so the abort notice is what has
    // to end the setup.
    setenv("VEYRA_TEST_SETUP_WAIT", "disconnect", 1);
    const auto started = std::chrono::steady_clock::now();
    runSetup(id);
    // The bound tells a setup ended by the notice from one that lasted until some longer wait ran
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "disconnect ended show";
    const std::vector<std::string> calls = lines(record_);
    EXPECT_TRUE(contains(calls, "disconnect"));
    // The library's own call must come back as well, before the library is unloaded.
    EXPECT_TRUE(contains(calls, "returned"));
    EXPECT_FALSE(setup_->isLibraryLoaded());
    veyra_qt_test::spin(300ms);
    // The library did edit its copy, so reading it back would have brought up the question about
    // saving.
    EXPECT_FALSE(prompt_.has(kChanged)) << "no read-back";
    EXPECT_EQ(countIn(edited, 7), 0);
    EXPECT_TRUE(imageAdjusts(edited).empty());
    EXPECT_TRUE(leftoverFiles().empty()) << "the copy is removed on an abort too";
}

TEST_F(RemoteSetupTest, AUserWithoutTheSetupRightIsToldAndNoCopyIsLeft) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "5", "--user", "Viewer:1234:16"}));
    open(serverSection("Lobby", sim.port(), "Viewer", "1234"));
    const int id = connect("Lobby");
    ASSERT_GE(id, 0) << sim.output();
    runSetup(id);
    EXPECT_EQ(prompt_.texts,
              QStringList{QStringLiteral("'Viewer' have not a 'Setup' permission!")});
    const std::vector<std::string> calls = lines(record_);
    // The library is loaded and asked for its name before the permission is checked, so name is
    // recorded and show is not. It must be unloaded again on this path too.
    EXPECT_TRUE(contains(calls, "name"));
    EXPECT_FALSE(contains(calls, "show"));
    EXPECT_TRUE(leftoverFiles().empty());
    EXPECT_FALSE(setup_->isLibraryLoaded());
}

TEST_F(RemoteSetupTest, AConnectionDroppedWhileTheLibraryIsOpenSendsNothingAndSaysSo) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "2"}));
    open(serverSection("Lobby", sim.port()));
    const int id = connect("Lobby");
    ASSERT_GE(id, 0) << sim.output();
    setenv("VEYRA_TEST_SETUP_EDIT", "CAMERA+1/name=Lost", 1);
    // The library stays open for 3000 ms and the simulator is stopped after 300 ms, so the
    // connection drops well inside that time. The timer is started first because runSetup() does
    // not return until the library has closed.
    setenv("VEYRA_TEST_SETUP_WAIT", "ms:3000", 1);
    QTimer::singleShot(300ms, [&] { sim.stop(); });
    runSetup(id);
    EXPECT_TRUE(contains(lines(record_), "returned"));
    EXPECT_EQ(
        prompt_.count(QStringLiteral(
            "The connection to 'Lobby' ended during the setup; the configuration was not sent.")),
        1)
        << prompt_.texts.join(QLatin1Char('|')).toStdString();
    // The edit exists in the copy, but without a connection there is nowhere to send it, so the
    // user gets the notice above and no question.
    EXPECT_FALSE(prompt_.has(kChanged));
    EXPECT_EQ(countIn(sim, 7), 0);
    EXPECT_TRUE(imageAdjusts(sim).empty());
    EXPECT_TRUE(leftoverFiles().empty());
}

TEST_F(RemoteSetupTest, AnUpgradingServerOrAMissingLibraryStopsBeforeAnythingRuns) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "5"}));
    open(serverSection("Lobby", sim.port()));
    const int id = connect("Lobby");
    ASSERT_GE(id, 0) << sim.output();

    controller().upgrading.add("127.0.0.1");
    setup_->run(id);
    EXPECT_EQ(prompt_.texts, QStringList{QStringLiteral("This server is upgrading.")});
    controller().upgrading.remove("127.0.0.1");

    // Neither the program's setup/ nor the install layout's folder has the
    // library: one of that name in the current folder is not used instead,
    // and the message names where the install puts it.
    veyra_test::TempDir empty;
    const std::string bin = empty.file("bin");
    fs::create_directories(bin);
    setup_->setProgramFolder(QString::fromStdString(bin));
    const fs::path before = fs::current_path();
    fs::current_path(program_.path());
    prompt_.texts.clear();
    runSetup(id);
    fs::current_path(before);
    const fs::path expected =
        (fs::path(bin) / model::SetupLibraryChoice::installedFolder() / "kelp2.so").lexically_normal();
    EXPECT_EQ(prompt_.texts, QStringList{QStringLiteral("Failed to load %1")
                                             .arg(QString::fromStdString(expected.string()))});
    EXPECT_FALSE(fs::exists(record_)) << "nothing of a library ran";
    EXPECT_TRUE(leftoverFiles().empty());
}

}  // namespace
}  // namespace e2e
