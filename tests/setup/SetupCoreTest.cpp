// The setup flow's window-free pieces: which library a model uses and from
// where, the seven arguments of show as a library receives them, the
// temporary document file, the image adjustments put back, and which
// notices end a setup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/Config.h"
#include "model/ImageAdjustRestore.h"
#include "model/SetupAbort.h"
#include "model/SetupArguments.h"
#include "model/SetupLibrary.h"
#include "model/SetupLibraryChoice.h"
#include "model/SetupTempFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using model::SetupLibraryChoice;

// Newlines are dropped, and a file that cannot be opened gives an empty list, so a record that was
// never written shows up as a failed comparison in the caller.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// A directory iterator gives names in no fixed order and throws when the folder is missing, so
// compare the result for emptiness or sort it first.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(SetupLibraryChoice, ModelsOneToThreeUseKelpFourToNineKelp2OthersNone) {
    // The rows sit on both sides of each boundary: 3 and 4 part the two libraries, 9 is the last
    // model with one, and 0, 10 and the largest uint32_t give an empty name.
    const struct {
        uint32_t model;
        const char* name;
    } cases[] = {{1, "kelp.so"},  {2, "kelp.so"}, {3, "kelp.so"}, {4, "kelp2.so"},
                 {5, "kelp2.so"}, {9, "kelp2.so"}, {0, ""},       {10, ""},
                 {0xFFFFFFFFu, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SetupLibraryChoice::fileName(c.model), c.name) << c.model;
}

TEST(SetupLibraryChoice, TheInstallLayoutsFolderComesFirstThenSetupBesideTheProgram) {
    using Folders = std::vector<std::string>;
    // A relative installed path is joined to the program's folder and its ".." steps are resolved:
    // "/usr/bin" with "../lib/veyra/setup" would give "/usr/lib/veyra/setup". An absolute one
    // stands by itself, and ".." at the root stays at the root. When both candidates are the same
    // folder, as for "/x/bin" with "setup", it is listed once.
    const struct {
        const char* program;
        const char* installed;
        Folders folders;
    } cases[] = {
        {"/usr/bin", "../lib/x86_64-linux-gnu/veyra/setup",
         {"/usr/lib/x86_64-linux-gnu/veyra/setup", "/usr/bin/setup"}},
        {"/opt/veyra/bin/", "../lib/veyra/setup", {"/opt/veyra/lib/veyra/setup", "/opt/veyra/bin/setup"}},
        {"/usr/bin", "/srv/veyra/setup", {"/srv/veyra/setup", "/usr/bin/setup"}},
        {"/", "../lib/veyra/setup", {"/lib/veyra/setup", "/setup"}},
        {"/x/bin", "setup", {"/x/bin/setup"}},
        {"/x/bin", "", {"/x/bin/setup"}},
        // Never the current folder: a relative program folder gives nothing.
        {"bin", "../lib/veyra/setup", {}},
        {"", "../lib/veyra/setup", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupLibraryChoice::searchFolders(c.program, c.installed), c.folders)
            << c.program << " + " << c.installed;
}

TEST(SetupLibraryChoice, TheFirstFolderThatHasTheLibraryWinsElseTheInstalledPathIsNamed) {
    const std::string installed = "/usr/lib/x86_64-linux-gnu/veyra/setup/";
    const std::string beside = "/usr/bin/setup/";
    // The third row has only kelp.so present while model 5 needs kelp2.so, so nothing is found and
    // the installed path is returned for the caller to name. Model 10 has no library at all, which
    // gives an empty string even though a kelp.so is there.
    const struct {
        std::vector<std::string> present;
        uint32_t model;
        std::string expected;
    } cases[] = {
        {{beside + "kelp.so"}, 2, beside + "kelp.so"},
        {{installed + "kelp.so", beside + "kelp.so"}, 2, installed + "kelp.so"},
        {{installed + "kelp.so"}, 5, installed + "kelp2.so"},
        {{}, 5, installed + "kelp2.so"},
        {{beside + "kelp.so"}, 10, ""},
    };
    for (const auto& c : cases) {
        // The lookup asks this predicate instead of the disk, so the rows need no real files under
        // /usr.
        const auto exists = [&c](const std::string& path) {
            return std::find(c.present.begin(), c.present.end(), path) != c.present.end();
        };
        EXPECT_EQ(SetupLibraryChoice::locate("/usr/bin", c.model, exists,
                                             "../lib/x86_64-linux-gnu/veyra/setup"),
                  c.expected)
            << c.model;
    }
    // The predicate says yes to everything, so the empty result can only come from the relative
    // program folder.
    EXPECT_EQ(SetupLibraryChoice::locate("bin", 2, [](const std::string&) { return true; }), "");
}

TEST(SetupArguments, TakeTheEntrysLoginAndTheDescriptionsModelVariantAndDeviceWord) {
    // The entry's name, port and last flag have no place in the expected arguments; only the
    // address, user and password are taken from it.
    model::ServerRecord record{"Lobby", "10.0.0.7", 5000, "installer", "s3cret", false};
    protocol::ServerInfo info;
    info.modelCode = 5;
    info.variant = 10;
    // 0xBEEF is 48879, which is above 32767: if it were narrowed to a signed 16-bit value on the
    // way it would arrive as -16657 and the comparison would fail.
    info.value = 0xBEEF;
    const model::SetupArguments a = model::SetupArguments::make(record, info, "/tmp/dvr_configX");
    EXPECT_EQ(a, (model::SetupArguments{"10.0.0.7", "installer", "s3cret", "/tmp/dvr_configX", 5,
                                        10, 0xBEEF}));
}

class SetupLibraryTest : public ::testing::Test {
  protected:
    // The test library runs in this process and reads these variables during its calls, so they
    // must be set before the first one. The edit and wait variables are cleared because values
    // inherited from the shell would change the document or hold show in an event loop.
    void SetUp() override {
        record_ = dir_.file("record.txt");
        setenv("VEYRA_TEST_SETUP_RECORD", record_.c_str(), 1);
        unsetenv("VEYRA_TEST_SETUP_EDIT");
        unsetenv("VEYRA_TEST_SETUP_WAIT");
    }
    void TearDown() override { unsetenv("VEYRA_TEST_SETUP_RECORD"); }
    veyra_test::TempDir dir_;
    std::string record_;
};

TEST_F(SetupLibraryTest, ShowReceivesTheSevenArgumentsInOrder) {
    model::SetupLibrary library;
    std::string error;
    ASSERT_TRUE(library.load(VEYRA_TEST_SETUP_PLUGIN, &error)) << error;
    EXPECT_TRUE(library.hasName());
    EXPECT_TRUE(library.hasShow());
    EXPECT_TRUE(library.hasDisconnect());
    const std::string document = dir_.file("doc.ini");
    veyra_test::writeFile(document, "[ZENDFLAG]\nendFlag = 1\n");
    // This one call accounts for two of the expected lines, "library PATH" and "name"; the path
    // proves which file was really loaded.
    library.callName();
    // The three numbers differ from each other, as do the strings, so two swapped arguments would
    // change the recorded order.
    library.show({"127.0.0.9", "Admin", "pass word", document, 5, 3, 4660});
    EXPECT_TRUE(library.callDisconnect());
    std::vector<std::string> calls = lines(record_);
    // The mode line depends on the permissions the document was created with, which vary with the
    // umask, so it is left out of the comparison.
    std::erase_if(calls, [](const std::string& l) { return l.rfind("mode ", 0) == 0; });
    EXPECT_EQ(calls,
              (std::vector<std::string>{"library " + std::string(VEYRA_TEST_SETUP_PLUGIN), "name",
                                        "show", "127.0.0.9", "Admin", "pass word", document, "5",
                                        "3", "4660", "returned", "disconnect"}));
    library.release();
    EXPECT_FALSE(library.isLoaded());
    // The test library's show returns 0, so -1 can only come from the wrapper itself.
    EXPECT_EQ(library.show({}), -1) << "nothing is called once released";
}

TEST_F(SetupLibraryTest, OnlyAbsolutePathsOfLoadableLibrariesLoad) {
    // A library of the right name in the current folder is never used.
    fs::create_directories(dir_.file("setup"));
    // The copy is a loadable library, so the refusal below is about the relative path and not
    // about a missing or broken file; the same copy loads by its absolute path at the end.
    fs::copy_file(VEYRA_TEST_SETUP_PLUGIN, dir_.file("setup/kelp.so"));
    // The current folder belongs to the whole process. It is put back before any further check,
    // and the check in between is an EXPECT so that a failure still gets there.
    const fs::path before = fs::current_path();
    fs::current_path(dir_.path());
    model::SetupLibrary library;
    std::string error;
    EXPECT_FALSE(library.load("setup/kelp.so", &error));
    fs::current_path(before);
    EXPECT_FALSE(error.empty());

    EXPECT_FALSE(library.load(dir_.file("missing.so"), &error));
    EXPECT_NE(error.find("missing.so"), std::string::npos) << error;
    // This file exists but is no shared object, so the refusal has to come from the loader and not
    // from a check for existence.
    veyra_test::writeFile(dir_.file("text.so"), "not a library\n");
    EXPECT_FALSE(library.load(dir_.file("text.so"), &error));
    EXPECT_FALSE(library.isLoaded());

    // The same object has failed three times by now, so this also shows that a failed load leaves
    // it usable.
    EXPECT_TRUE(library.load(dir_.file("setup/kelp.so"), &error)) << error;
    EXPECT_EQ(library.path(), dir_.file("setup/kelp.so"));
}

TEST(SetupTempFile, IsPrivateNamedDvrConfigAndRemovedWhenItGoes) {
    veyra_test::TempDir dir;
    // The path outlives the inner block, whose end destroys both temporary files before the folder
    // is listed.
    std::string path;
    {
        model::SetupTempFile file;
        std::string error;
        ASSERT_TRUE(file.create(dir.path(), "[ZENDFLAG]\nendFlag = 1\n", &error)) << error;
        path = file.path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir.path()));
        EXPECT_EQ(fs::path(path).filename().string().rfind("dvr_config", 0), 0u) << path;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries; 0600 lets the owner read
        // and write and gives nobody else access.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(veyra_test::readFile(path), "[ZENDFLAG]\nendFlag = 1\n");

        // Two setups never share a file.
        model::SetupTempFile second;
        ASSERT_TRUE(second.create(dir.path(), "x", &error));
        EXPECT_NE(second.path(), path);
    }
    EXPECT_TRUE(filesIn(dir.path()).empty()) << "both files are removed";
}

TEST(SetupTempFile, AFolderThatCannotBeWrittenLeavesNothing) {
    model::SetupTempFile file;
    std::string error;
    // The folder is missing rather than write-protected, so creation fails even when the tests run
    // as root.
    EXPECT_FALSE(file.create("/nonexistent-folder-of-veyra", "text", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(file.path().empty());
}

TEST(SetupTempFile, TemporaryFolderIsTmpdirWhenItIsAFolder) {
    veyra_test::TempDir dir;
    const char* old = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer getenv returned; afterwards the
    // pointer only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(model::SetupTempFile::temporaryFolder(), dir.path());
    setenv("TMPDIR", dir.file("not-there").c_str(), 1);
    EXPECT_EQ(model::SetupTempFile::temporaryFolder(), "/tmp");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(ImageAdjustRestore, OneRequestPerChangedChannelWithTheStoredValues) {
    DVR::Config stored;
    stored.camera(2)->image = {2, 40, 50, 60};
    stored.camera(9)->image = {9, 10, 20, 30};
    DVR::Config edited = stored;
    EXPECT_TRUE(model::imageAdjustRestores(edited, stored).empty()) << "nothing changed";

    edited.camera(2)->image.saturation = 99;
    edited.camera(9)->image.brightness = 1;
    edited.camera(4)->name = "renamed";  // not an image adjustment
    // Channel 2 differs only in saturation, yet its request carries all three stored values, 40,
    // 50 and 60, and not the edited 99. Channel 4 differs only in its name and gets no request.
    const auto requests = model::imageAdjustRestores(edited, stored);
    EXPECT_EQ(requests, (std::vector<model::ImageAdjustRequest>{{2, 40, 50, 60}, {9, 10, 20, 30}}));
}

TEST(ImageAdjustRestore, StoredValuesOutsideAByteAreHeldToIt) {
    DVR::Config stored;
    stored.camera(0)->image = {0, 300, -5, 255};
    DVR::Config edited = stored;
    // A difference is needed for a request to be made at all; the stored 300 then becomes 255, -5
    // becomes 0 and 255 stays.
    edited.camera(0)->image.contrast = 7;
    EXPECT_EQ(model::imageAdjustRestores(edited, stored),
              (std::vector<model::ImageAdjustRequest>{{0, 255, 0, 255}}));
}

TEST(SetupAbort, ClassOneCodes200300112And700EndASetup) {
    // Class and code must both match: 700 ends a setup in class 1 but not in class 0, and 512 or
    // 100 do not even in class 1.
    const struct {
        int eventClass, code;
        bool ends;
    } cases[] = {{1, 200, true},  {1, 300, true},  {1, 112, true},  {1, 700, true},
                 {0, 700, false}, {2, 200, false}, {1, 512, false}, {1, 100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(model::isSetupAbortNotice(c.eventClass, c.code), c.ends)
            << c.eventClass << "/" << c.code;
}

}  // namespace
