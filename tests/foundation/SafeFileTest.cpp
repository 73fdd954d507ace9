// The one way files are written and read: never through a link, never into
// a folder or a pipe, bounded reads, and the clean-up of temporary files
// that a save cut short left behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/SafeFile.h"
#include "support/TempDir.h"

namespace {

using veyra_test::readFile;
using veyra_test::TempDir;
using veyra_test::writeFile;
namespace SafeFile = Zu::SafeFile;

// Uses lstat, which looks at the link itself. With stat a link to nothing would look like a
// missing file, and a link to a file like the file.
bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Something at a path that is not a plain file of ours.
struct Obstacle {
    const char* name;
    int error;  // what a write is refused with
    // Builds the obstacle at `path`. The functions return void because the ASSERT_ macros may only
    // be used in such functions.
    void (*make)(const TempDir& dir, const std::string& path);
};

const Obstacle kObstacles[] = {
    {"a link to a file", ELOOP,
     [](const TempDir& dir, const std::string& path) {
         ASSERT_TRUE(writeFile(dir.file("target"), "precious"));
         ASSERT_EQ(symlink(dir.file("target").c_str(), path.c_str()), 0);
     }},
    {"a link to nothing", ELOOP,
     [](const TempDir& dir, const std::string& path) {
         ASSERT_EQ(symlink(dir.file("not-there").c_str(), path.c_str()), 0);
     }},
    {"a folder", EISDIR,
     [](const TempDir&, const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
    {"a pipe", ENODEV,
     [](const TempDir&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
};

TEST(SafeFileWrite, NothingIsWrittenThroughALinkNorIntoAFolderOrAPipe) {
    for (const Obstacle& o : kObstacles) {
        SCOPED_TRACE(o.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        o.make(dir, path);
        EXPECT_EQ(SafeFile::writeAtomically(path, "new", 0600), o.error);
        // The two writers report differently: writeAtomically returns the errno value itself,
        // openForWriting a descriptor or the negated errno, so a refusal can be told from a valid
        // descriptor.
        EXPECT_EQ(SafeFile::openForWriting(path, true, false, 0600), -o.error)
            << "checked before opening: a pipe would wait for a reader";
        EXPECT_EQ(SafeFile::writeRefusal(path), o.error);
        if (o.error == ELOOP) {
            EXPECT_TRUE(isLink(path)) << "the link itself stays";
        }
        EXPECT_NE(access(dir.file("not-there").c_str(), F_OK), 0) << "nothing made at its target";
        // The first obstacle is the one that has a file behind its link, so its text can be
        // compared.
        if (&o == &kObstacles[0]) {
            EXPECT_EQ(readFile(dir.file("target")), "precious");
        }
        // With -1 as the age even a temporary made a moment ago counts as stale, so a leftover of
        // the refused write would be counted here.
        EXPECT_EQ(SafeFile::removeStaleTemporaries(path, -1), 0) << "no temporary file is left";
    }
    EXPECT_EQ(SafeFile::errorText(ELOOP), "it is a symbolic link");
    EXPECT_EQ(SafeFile::errorText(EISDIR), "it is a folder");
    EXPECT_EQ(SafeFile::errorText(ENODEV), "it is not a regular file");
}

TEST(SafeFileWrite, AWholeFileReplacesTheOldOneWithItsModeAndAnOpenKeepsOrEmptiesIt) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    ASSERT_TRUE(writeFile(path, "old"));
    ASSERT_EQ(SafeFile::writeAtomically(path, "new text", 0600), 0);
    EXPECT_EQ(readFile(path), "new text");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // With both flags false the old text survives the open. With both true, further down, the file
    // is emptied first, so the single byte written is its whole content.
    int fd = SafeFile::openForWriting(path, false, false, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking once opened";
    close(fd);
    EXPECT_EQ(readFile(path), "new text");
    fd = SafeFile::openForWriting(path, true, true, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
    EXPECT_EQ(readFile(path), "x");
    // Folders on the way are not created; the error of the missing one is passed on.
    EXPECT_EQ(SafeFile::writeAtomically(dir.file("no/folder/a.ini"), "x", 0600), ENOENT);
}

TEST(SafeFileRead, ReadsAreBoundedAndNeverWaitOnAPipe) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("small"), "12345"));
    // One byte more than the limit of 9999 used below.
    ASSERT_TRUE(writeFile(dir.file("big"), std::string(10000, 'j')));
    ASSERT_EQ(symlink(dir.file("small").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        int error;
        std::string data;
        uint64_t size;
    } cases[] = {
        {"small", 0, "12345", 5},
        {"link", 0, "12345", 5},  // reading through a link harms nothing
        {"big", EFBIG, "", 10000},
        {"folder", EISDIR, "", 0},
        {"pipe", ENODEV, "", 0},
        {"missing", ENOENT, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with wrong values to show that a failed read overwrites them too: the
        // data is cleared, and the size becomes 0, or the real 10000 for the file that is too
        // large.
        std::string data = "left over";
        uint64_t size = 99;
        EXPECT_EQ(SafeFile::readLimited(dir.file(c.name), 9999, &data, &size), c.error);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(size, c.size);
    }
    EXPECT_EQ(SafeFile::errorText(EFBIG), "it is too large");
    // 4 << 20 is 4194304 bytes and 64 << 10 is 65536, both whole units; 1000 is less than one KiB
    // and stays in bytes.
    EXPECT_EQ(SafeFile::sizeText(4 << 20), "4 MiB");
    EXPECT_EQ(SafeFile::sizeText(64 << 10), "64 KiB");
    EXPECT_EQ(SafeFile::sizeText(1000), "1000 bytes");
}

// Sets both file times `seconds` into the past. lutimes changes a link itself; utimes would follow
// it and age the settings file it points to instead.
void age(const std::string& path, int seconds) {
    struct timeval times[2] {};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(lutimes(path.c_str(), times), 0);
}

// Only what a save of this very file left, and only once it is old enough
// that no save of another process can still be writing it.
TEST(SafeFileTemporaries, StaleOnesOfTheFileAreRemovedAndNothingElse) {
    TempDir dir;
    const std::string path = dir.file("serverList.ini");
    ASSERT_TRUE(writeFile(path, "[A]\n"));
    const struct {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {"serverList.ini.aB3dE9", true, true},
        {"serverList.ini.Zz0Zz0", true, true},
        {"serverList.ini.aB3dE9x", true, false},  // not six characters
        {"serverList.ini.aB3-E9", true, false},   // not letters and digits
        {"options.ini.aB3dE9", true, false},      // another file's
        {"serverList.ini.fresh1", false, false},  // a save may be writing it now
    };
    for (const auto& c : cases) {
        // Every candidate gets real content, so the name and the age alone decide which of them
        // go.
        ASSERT_TRUE(writeFile(dir.file(c.name), "[Secret]\npassword = 0A0B\n"));
        if (c.old) age(dir.file(c.name), 600);
    }
    // The link and the folder below have well-formed names, six letters and digits, and are old
    // enough. What spares them is that they are not regular files.
    ASSERT_EQ(symlink(path.c_str(), dir.file("serverList.ini.L1nk00").c_str()), 0);
    age(dir.file("serverList.ini.L1nk00"), 600);
    ASSERT_EQ(mkdir(dir.file("serverList.ini.D1r000").c_str(), 0700), 0);
    age(dir.file("serverList.ini.D1r000"), 600);

    // The two are the first rows of the table. The default age limit therefore lies below 600
    // seconds but above the age of a file just written.
    EXPECT_EQ(SafeFile::removeStaleTemporaries(path), 2);
    // access fails once a file is gone, so "not 0" is compared with the expected removal.
    for (const auto& c : cases)
        EXPECT_EQ(access(dir.file(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_TRUE(isLink(dir.file("serverList.ini.L1nk00"))) << "a link is not ours";
    EXPECT_EQ(access(dir.file("serverList.ini.D1r000").c_str(), F_OK), 0);
    EXPECT_EQ(readFile(path), "[A]\n");
}

// Each bad byte becomes \x and two hex digits. A backslash in the input is doubled, so that a text
// which really contains "\x09" cannot be mistaken for an escaped tab.
TEST(Printable, ControlCharactersAndBrokenUtf8AreEscapedAndLongTextsCut) {
    const std::pair<std::string, std::string> cases[] = {
        {"Lobby 2", "Lobby 2"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
        {"a\tb\nc\x1B[31m", "a\\x09b\\x0Ac\\x1B[31m"},
        {"\xFF\xFE" "ok", "\\xFF\\xFEok"},
        {"\xC3", "\\xC3"},              // cut sequence
        {"\xC0\xAF", "\\xC0\\xAF"},     // overlong form
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // surrogate
        {"back\\slash", "back\\\\slash"},
        {std::string(70, 'x'), std::string(64, 'x') + "..."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Zu::StringUtil::printable(in), out) << testing::PrintToString(in);
    // The limit counts the input, not the output: two of the three bytes are kept, though they
    // take eight characters once escaped, and the dots mark the cut.
    EXPECT_EQ(Zu::StringUtil::printable("\x01\x02\x03", 2), "\\x01\\x02...");
}

}  // namespace
