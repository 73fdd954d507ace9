/*
 * Checks how INI text is read into sections and keys, how it is written back in sorted order, and
 * what happens to an existing file when a write fails. Most write tests make a file in a temporary
 * folder, write over it and compare file content, mode or folder listing. Failures that need
 * process-wide limits or another user are provoked in a forked child, which reports through its
 * exit code: 0 when write returned -1 as expected, 1 when it did not, 3 when the setup failed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/ProcessSignals.h"
#include "support/TempDir.h"

namespace {

using veyra_test::readFile;
using veyra_test::TempDir;
using veyra_test::writeFile;

// One text holds the odd line forms together. Comment lines, an empty line and a line without '='
// are passed over without failing the parse.
TEST(IniFileParse, LineTable) {
    Zu::IniFile ini;
    ASSERT_EQ(ini.parse("# comment\n"
                        "\n"
                        "[ Spaced ]\r\n"
                        "a = 1\n"
                        "[]\n"
                        "= empty key\n"
                        "[S]\n"
                        "eq = x = y \n"
                        "blank =\n"
                        "num = 12abc\n"
                        "neg =  -5\n"
                        "letters = abc\n"
                        ";semi = 3\n"
                        "just text\n"
                        "  # indented comment\n"
                        "[Dup]\n"
                        "old = 1\n"
                        "[Dup]\n"
                        "new = 2\n"
                        "last=z"),
              0);
    EXPECT_TRUE(ini.isLoaded());
    EXPECT_EQ(ini.getString(" Spaced ", "a", "-"), "1");
    EXPECT_EQ(ini.getString("Spaced", "a", "-"), "-")
        << "blanks inside the brackets belong to the name";
    // "[]" opens a section with an empty name, and "= empty key" stores a value under an empty
    // key.
    EXPECT_EQ(ini.getString("", "", "-"), "empty key");
    // The line is split at its first '='; later ones belong to the value, whose outer blanks are
    // trimmed.
    EXPECT_EQ(ini.getString("S", "eq", "-"), "x = y");
    EXPECT_EQ(ini.getString("S", "blank", "-"), "");
    // getInt falls back to the default for a blank value as well as for a missing key, though
    // getString returns the blank value itself. Text without digits, such as "abc", gives 0 and
    // not the default.
    EXPECT_EQ(ini.getInt("S", "blank", 9), 9);
    EXPECT_EQ(ini.getInt("S", "num", 9), 12);
    EXPECT_EQ(ini.getInt("S", "neg", 9), -5);
    EXPECT_EQ(ini.getInt("S", "letters", 9), 0);
    EXPECT_EQ(ini.getInt("S", "missing", 9), 9);
    // Only '#' starts a comment; a semicolon is part of the key.
    EXPECT_EQ(ini.getString("S", ";semi", "-"), "3");
    EXPECT_FALSE(ini.hasKey("Dup", "old")) << "a repeated header discards the earlier pairs";
    EXPECT_EQ(ini.getString("Dup", "new", "-"), "2");
    EXPECT_EQ(ini.getString("Dup", "last", "-"), "z") << "the last line may lack its line feed";
}

// A pair needs a section to go into, so the whole parse fails, even though a valid section
// follows. Empty text is no error: it gives a loaded store without sections.
TEST(IniFileParse, KeyBeforeAnyHeaderFails) {
    Zu::IniFile ini;
    EXPECT_EQ(ini.parse("a = 1\n[S]\nb = 2\n"), -1);
    EXPECT_FALSE(ini.isLoaded());
    Zu::IniFile empty;
    EXPECT_EQ(empty.parse(""), 0);
    EXPECT_TRUE(empty.isLoaded());
    EXPECT_TRUE(empty.sectionNames().empty());
}

TEST(IniFileParse, AByteOrderMarkAtTheStartIsSkipped) {
    Zu::IniFile ini;
    ASSERT_EQ(ini.parse("\xEF\xBB\xBF[S]\nk = 1\n"), 0);
    EXPECT_EQ(ini.getString("S", "k", "-"), "1");
    // The mark must not end up as part of the first section's name.
    EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"S"});
}

// Names are compared byte by byte, not as numbers: "CAMERA+10" comes before "CAMERA+2" because '1'
// is less than '2'. Upper-case letters sort before lower-case ones, so ZENDFLAG follows the other
// upper-case names but precedes "alarm".
TEST(IniFileWrite, SortsByteWiseWithTheEndMarkerLast) {
    Zu::IniFile ini;
    ini.setInt("ZENDFLAG", "endFlag", 1);
    ini.setString("CAMERA+2", "title", "two");
    ini.setString("CAMERA+10", "title", "ten");
    ini.setString("CAMERA+1", "title", "one");
    ini.setString("alarm", "x", "lower");
    // Added after title, yet written before it: keys are sorted within their section too.
    ini.setString("CAMERA+1", "enable", "1");
    EXPECT_EQ(ini.toText(),
              "[CAMERA+1]\nenable = 1\ntitle = one\n"
              "[CAMERA+10]\ntitle = ten\n"
              "[CAMERA+2]\ntitle = two\n"
              "[ZENDFLAG]\nendFlag = 1\n"
              "[alarm]\nx = lower\n");
}

TEST(IniFileWrite, LongValueIsWrittenWhole) {
    TempDir dir;
    Zu::IniFile ini;
    // The different ending makes a value cut off at some buffer size easy to see among 2000 equal
    // characters.
    std::string value(2000, 'v');
    value += "end";
    ini.setString("USER", "password", value);
    ASSERT_EQ(ini.write(dir.file("long.ini")), 0);
    Zu::IniFile back;
    ASSERT_EQ(back.read(dir.file("long.ini")), 0);
    EXPECT_EQ(back.getString("USER", "password", ""), value);
}

// A write that fails part-way (here at the file-size limit, which binds root
// too) keeps the old file whole: the new text goes to a temporary file that is
// dropped, never over the old one.
TEST(IniFileWrite, AWriteCutShortKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.ini");
    ASSERT_TRUE(writeFile(path, "[S]\nk = old\n"));
    // The size limit holds for a whole process, so it is set in a child and the test program keeps
    // its own.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Zu::initProcessSignals();  // EFBIG instead of SIGXFSZ
        rlimit lim{};
        // The current limits are read first so that only the soft limit changes and the hard one
        // is passed back as it was.
        getrlimit(RLIMIT_FSIZE, &lim);
        // 64 bytes are far fewer than the 4096-byte value, so the write stops part-way.
        lim.rlim_cur = 64;
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
        Zu::IniFile ini;
        ini.setString("S", "k", std::string(4096, 'n'));
        // _exit skips destructors and exit handlers, which belong to the parent's copy of the
        // test, among them the destructor of dir.
        _exit(ini.write(path) == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report failure";
    EXPECT_EQ(readFile(path), "[S]\nk = old\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.ini"}) << "no temporary file is left";
}

TEST(IniFileWrite, AnUnwritableFolderKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.ini");
    ASSERT_TRUE(writeFile(path, "[S]\nk = old\n"));
    // Without write permission on the folder no temporary file can be created or renamed there.
    // Read and search permission stay, so the child can still reach the path after changing its
    // user.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // root ignores folder permissions, so the write runs in a child that has
    // given them up.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first: once the user is no longer root, setgid would be refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        Zu::IniFile ini;
        ini.setString("S", "k", "new");
        _exit(ini.write(path) == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Write permission comes back before any ASSERT can leave the test, as files in the folder
    // could not be removed without it.
    chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report failure";
    EXPECT_EQ(readFile(path), "[S]\nk = old\n");
}

TEST(IniFileWrite, ReplacesAtomicallyPrivateUnlessAskedOtherwise) {
    TempDir dir;
    const std::string path = dir.file("secret.ini");
    ASSERT_TRUE(writeFile(path, "[S]\nk = old\n"));
    // The old file is readable by everyone, so the 0600 found below must come from the write and
    // not from the file it replaced.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // Whoever writes a store without naming a mode gets a private file: it may
    // hold enciphered passwords.
    Zu::IniFile ini;
    ini.setString("S", "password", "A1B2");
    ASSERT_EQ(ini.write(path), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(path), "[S]\npassword = A1B2\n");
    // A caller may ask for a readable file.
    Zu::IniFile again;
    // An empty store is enough here, since only the mode is checked.
    ASSERT_EQ(again.write(dir.file("plain.ini"), 0644), 0);
    ASSERT_EQ(stat(dir.file("plain.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain.ini", "secret.ini"}));
}

// A line break inside a name or value would add lines, even sections, to the
// file: such a store is refused whole and the old file stays.
TEST(IniFileWrite, LineBreaksInNamesOrValuesAreRefused) {
    struct Case {
        const char* what;
        std::string section, key, value;
    };
    const Case cases[] = {
        {"value with LF", "S", "k", "x\n[Admin]\npassword = 0000"},
        {"value with CR", "S", "k", "x\ry = 1"},
        {"key with LF", "S", "k\n[T]", "v"},
        {"section with CR LF", "S\r\n[T]", "k", "v"},
    };
    TempDir dir;
    const std::string path = dir.file("store.ini");
    ASSERT_TRUE(writeFile(path, "[S]\nk = old\n"));
    for (const Case& c : cases) {
        Zu::IniFile ini;
        // A valid section goes in beside the bad one, to show that it is not written on its own.
        ini.setString("Fine", "k", "v");
        ini.setString(c.section, c.key, c.value);
        EXPECT_TRUE(ini.hasLineBreaks()) << c.what;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ini.write(path), -1) << c.what;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("refused"), std::string::npos) << c.what;
        // The first case carries "0000" in its value; the refusal message must not repeat it.
        EXPECT_EQ(out.find("0000"), std::string::npos) << "values are not printed";
        EXPECT_EQ(readFile(path), "[S]\nk = old\n") << c.what;
    }
    Zu::IniFile plain;
    // Other control characters, such as a tab, do not block the write.
    plain.setString("S", "k", "tab\there");
    EXPECT_FALSE(plain.hasLineBreaks());
    EXPECT_EQ(plain.write(path), 0);
}

// What read does with earlier content depends on its origin: content loaded by a previous read is
// dropped, while content put in by setters is kept beside the new sections.
TEST(IniFileRead, ReadOverALoadedStoreReplacesItAndMissingFileFails) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("a.ini"), "[A]\nk = 1\n"));
    ASSERT_TRUE(writeFile(dir.file("b.ini"), "[B]\nk = 2\n"));
    Zu::IniFile ini;
    ASSERT_EQ(ini.read(dir.file("a.ini")), 0);
    ASSERT_EQ(ini.read(dir.file("b.ini")), 0);
    EXPECT_FALSE(ini.hasSection("A"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(ini.read(dir.file("none.ini")), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("file open failed."), std::string::npos);

    // A store filled by setters is merged into, not cleared.
    Zu::IniFile merged;
    merged.setString("Mine", "x", "1");
    ASSERT_EQ(merged.read(dir.file("a.ini")), 0);
    EXPECT_TRUE(merged.hasSection("Mine"));
    EXPECT_TRUE(merged.hasSection("A"));
}

}  // namespace
