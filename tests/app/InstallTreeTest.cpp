// Install trees made from this build with cmake --install: one into a
// temporary prefix, and one staged as a package is (DESTDIR, prefix /usr).
// Their desktop entry and launcher name files of the tree itself (not of the
// prefix the build was configured with), the launcher starts the installed
// program, and the program finds its setup libraries from its own folder in
// each tree as it does in the build tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/SetupLibrary.h"
#include "model/SetupLibraryChoice.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using model::SetupLibraryChoice;

// One install: the paths its files name start with `prefix`; they are found
// under `root` (empty, or the DESTDIR it was staged into).
struct InstallTree {
    std::string name;
    std::string prefix;
    std::string root;
    veyra_test::CommandResult install;

    // Where a path the installed files name is found.
    std::string at(const std::string& named) const { return root + named; }
    // The named path of a folder of the layout, relative to the prefix.
    std::string named(const std::string& relative) const { return prefix + "/" + relative; }
};

bool isExecutableFile(const std::string& path) {
    return fs::is_regular_file(path) && access(path.c_str(), X_OK) == 0;
}

// The program an Exec value starts: its first word, quoted or not.
std::string execProgram(const std::string& exec) {
    if (!exec.empty() && exec.front() == '"') {
        const size_t end = exec.find('"', 1);
        return end == std::string::npos ? std::string() : exec.substr(1, end - 1);
    }
    return exec.substr(0, exec.find(' '));
}

// The value of KEY= in a desktop entry; empty when missing.
std::string desktopValue(const std::string& text, const std::string& key) {
    const std::string start = key + "=";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.rfind(start, 0) == 0) return line.substr(start.size());
        pos = end + 1;
    }
    return {};
}

// The program the launcher runs: the word in double quotes after "exec".
std::string launcherProgram(const std::string& script) {
    const size_t exec = script.find("\nexec \"");
    if (exec == std::string::npos) return {};
    const size_t begin = exec + 7;
    const size_t end = script.find('"', begin);
    return end == std::string::npos ? std::string() : script.substr(begin, end - begin);
}

class InstallTreeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<veyra_test::TempDir>();
        trees_ = std::make_unique<std::vector<InstallTree>>();
        // Into a prefix of its own, as a user installs into ~/.local or /opt;
        // its name has a blank, which the Exec key and the launcher quote.
        const std::string prefix = folder_->file("own prefix");
        InstallTree own{"--prefix " + prefix, prefix, "", {}};
        own.install = veyra_test::runCommand(
            {VEYRA_CMAKE_COMMAND, "--install", VEYRA_BINARY_DIR, "--prefix", own.prefix}, 240);
        trees_->push_back(own);
        // Staged for /usr, as the package is made.
        InstallTree staged{"DESTDIR + --prefix /usr", "/usr", folder_->file("stage"), {}};
        staged.install = veyra_test::runCommand({VEYRA_CMAKE_COMMAND, "-E", "env",
                                                 "DESTDIR=" + staged.root, VEYRA_CMAKE_COMMAND,
                                                 "--install", VEYRA_BINARY_DIR, "--prefix", "/usr"},
                                                240);
        trees_->push_back(staged);
    }
    static void TearDownTestSuite() {
        trees_.reset();
        folder_.reset();
    }
    void SetUp() override {
        for (const InstallTree& t : *trees_)
            ASSERT_EQ(t.install.exitCode, 0) << t.name << ":\n" << t.install.out << t.install.err;
    }

    static std::unique_ptr<veyra_test::TempDir> folder_;
    static std::unique_ptr<std::vector<InstallTree>> trees_;
};

std::unique_ptr<veyra_test::TempDir> InstallTreeTest::folder_;
std::unique_ptr<std::vector<InstallTree>> InstallTreeTest::trees_;

TEST_F(InstallTreeTest, TheDesktopEntryAndTheLauncherNameFilesOfTheirOwnTree) {
    const std::string configurePrefix = VEYRA_CONFIGURE_PREFIX;
    for (const InstallTree& t : *trees_) {
        SCOPED_TRACE(t.name);
        const std::string entryPath =
            t.at(t.named(VEYRA_INSTALL_DATADIR) + "/applications/veyra.desktop");
        ASSERT_TRUE(fs::is_regular_file(entryPath)) << entryPath;
        const std::string entry = veyra_test::readFile(entryPath);

        const std::string launcher = execProgram(desktopValue(entry, "Exec"));
        EXPECT_EQ(launcher.rfind(t.prefix + "/", 0), 0u) << "Exec names " << launcher;
        ASSERT_TRUE(isExecutableFile(t.at(launcher))) << "Exec names " << launcher;

        const std::string icon = desktopValue(entry, "Icon");
        EXPECT_TRUE(fs::is_regular_file(
            t.at(t.named(VEYRA_INSTALL_DATADIR) + "/icons/hicolor/scalable/apps/" + icon + ".svg")))
            << "Icon=" << icon;

        const std::string script = veyra_test::readFile(t.at(launcher));
        const std::string program = launcherProgram(script);
        EXPECT_EQ(program, t.named(VEYRA_INSTALL_BINDIR) + "/veyra") << script;
        EXPECT_TRUE(isExecutableFile(t.at(program))) << program;

        // Nothing names the prefix the build was configured with.
        if (configurePrefix != t.prefix) {
            EXPECT_EQ(entry.find(configurePrefix + "/"), std::string::npos) << entry;
            EXPECT_EQ(script.find(configurePrefix + "/"), std::string::npos) << script;
        }
    }
}

TEST_F(InstallTreeTest, TheLauncherStartsTheInstalledProgramWithItsXdgDataFolder) {
    const InstallTree& t = trees_->front();
    const std::string entry = veyra_test::readFile(
        t.named(VEYRA_INSTALL_DATADIR) + "/applications/veyra.desktop");
    const std::string launcher = execProgram(desktopValue(entry, "Exec"));
    const std::string xdg = folder_->file("xdg-data");
    const veyra_test::CommandResult r = veyra_test::runCommand(
        {"/usr/bin/env", "XDG_DATA_HOME=" + xdg, "QT_QPA_PLATFORM=offscreen", launcher, "--version"},
        60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "veyra " VEYRA_VERSION_TEXT "\n") << r.err;
    EXPECT_TRUE(fs::is_directory(xdg + "/veyra")) << "the launcher makes the data folder";
}

TEST_F(InstallTreeTest, TheProgramFindsItsSetupLibrariesInTheBuildTreeAndInEveryInstallTree) {
    struct Place {
        std::string name;
        std::string programFolder;
        std::string setupFolder;
    };
    std::vector<Place> places{{"build tree", VEYRA_BUILD_PROGRAM_DIR, VEYRA_BUILD_SETUP_DIR}};
    for (const InstallTree& t : *trees_) {
        places.push_back({t.name, t.at(t.named(VEYRA_INSTALL_BINDIR)),
                          t.at(t.named(VEYRA_INSTALL_SETUPDIR))});
        // The libraries are not in the binary folder.
        EXPECT_FALSE(fs::exists(t.at(t.named(VEYRA_INSTALL_BINDIR)) + "/setup")) << t.name;
    }
    for (const Place& p : places) {
        ASSERT_TRUE(isExecutableFile(p.programFolder + "/veyra")) << p.name;
        for (const auto& [modelCode, name] :
             std::vector<std::pair<uint32_t, std::string>>{{2, "kelp.so"}, {5, "kelp2.so"}}) {
            SCOPED_TRACE(p.name + ", model " + std::to_string(modelCode));
            const std::string path = SetupLibraryChoice::locate(p.programFolder, modelCode);
            EXPECT_EQ(path, (fs::path(p.setupFolder) / name).lexically_normal().string());
            model::SetupLibrary library;
            std::string error;
            ASSERT_TRUE(library.load(path, &error)) << error;
            EXPECT_TRUE(library.hasName());
            EXPECT_TRUE(library.hasShow());
            EXPECT_TRUE(library.hasDisconnect());
        }
    }
}

}  // namespace
