/*
 * Checks the server list's file from both sides: what save writes, what load accepts, and when the
 * file must stay as it is. Most tests write serverList.ini in a temporary directory, through save
 * or as raw text, then load it and compare the records and the LoadReport, which separates a file
 * that could not be read from single entries that were skipped. Save depends on what is already at
 * the path: it carries over entries that did not load, and refuses when the file cannot be read,
 * is a link or is too large. Refusal tests therefore compare the file before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/IniFile.h"
#include "model/ServerRegistry.h"
#include "support/TempDir.h"

namespace {

using model::ServerRecord;
namespace Registry = model::ServerRegistry;

TEST(ServerRegistryTest, RoundTripInNameOrderWithPasswordsDeciphered) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    // Given out of order on purpose: load returns Annex, Gate, Warehouse, which are indexes 2, 1
    // and 0 here.
    std::vector<ServerRecord> servers = {
        {"Warehouse", "10.0.0.7", 5000, "admin", "1234", true},
        {"Gate", "gate.example", 6000, "guard", "a-12-char-pw", false},
        {"Annex", "127.0.0.1", 5000, "Admin", "", false},
    };
    ASSERT_TRUE(Registry::save(path, servers));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file, since it holds the enciphered passwords.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto back = Registry::load(path);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], servers[2]);
    EXPECT_EQ(back[1], servers[1]);
    EXPECT_EQ(back[2], servers[0]);

    Zu::IniFile ini(path);
    EXPECT_EQ(ini.getString("Warehouse", "password", "").size(), 16u)
        << "a four-character password fills one cipher block";
    // Each block takes 16 characters of text: 4 password characters need one block, 12 need two,
    // hence 32.
    EXPECT_EQ(ini.getString("Gate", "password", "").size(), 32u);
    EXPECT_EQ(ini.getString("Warehouse", "auto_connect", ""), "Yes");
    // Searches the whole text, so the password may not turn up under another key either.
    EXPECT_EQ(ini.toText().find("1234"), std::string::npos) << "no password in the clear";
}

TEST(ServerRegistryTest, ReadingRulesOfTheFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    // Eight sections, five of them with one fault that drops the entry. NoPort comes right after
    // the byte-order mark, so it loads only if the mark is stripped before the first header is
    // parsed.
    ASSERT_TRUE(
        veyra_test::writeFile(path,
                              "\xEF\xBB\xBF"  // a byte-order mark, as some editors write
                              "[NoPort]\nip = h\nusername = u\n"
                              "[ZeroPort]\nip = h\nport = 0\nusername = u\n"
                              "[TextPort]\nip = h\nport = abc\nusername = u\n"
                              "[NoHost]\nport = 1\nusername = u\n"
                              "[NoUser]\nip = h\n"
                              "[ Spaced ]\nip = h\nusername = u\n"
                              "[BadPassword]\nip = h\nusername = u\npassword = ABC\n"
                              "[Lower]\nip = h\nport = 7\nusername = u\nauto_connect = yes\n"));
    Registry::LoadReport report;
    auto servers = Registry::load(path, &report);
    EXPECT_TRUE(report.readable);
    ASSERT_EQ(servers.size(), 3u);
    // A password that cannot be deciphered keeps its entry: the login will
    // go out without it, and the recorder refuses it.
    EXPECT_EQ(servers[0].name, "BadPassword");
    EXPECT_EQ(servers[0].password, "");
    // The text as it stood in the file is kept beside the empty password, so that a later save can
    // write it back.
    EXPECT_EQ(servers[0].unreadablePassword, "ABC");
    EXPECT_EQ(servers[1].name, "Lower");
    EXPECT_FALSE(servers[1].autoConnect) << "only \"Yes\" reads as true";
    EXPECT_EQ(servers[2].name, "NoPort");
    // A port that is absent becomes 5000, while one that is present but out of range or no number
    // drops the entry.
    EXPECT_EQ(servers[2].port, 5000);
    using Skipped = Registry::SkippedEntry;
    // Skipped entries come in name order too; " Spaced " keeps its blanks and sorts first because
    // a blank precedes the letters.
    EXPECT_EQ(report.skipped,
              (std::vector<Skipped>{
                  {" Spaced ", "Names may not hold control characters or blanks at their ends."},
                  {"NoHost", "no address"},
                  {"NoUser", "no user name"},
                  {"TextPort", "port is not 1 to 65535"},
                  {"ZeroPort", "port is not 1 to 65535"},
              }));

    Registry::LoadReport none;
    // A missing file counts as readable, so the caller can tell a first start from a file it must
    // not replace.
    EXPECT_TRUE(Registry::load(dir.file("missing.ini"), &none).empty());
    EXPECT_TRUE(none.readable) << "no file is an empty list";
}

// Entries the list leaves out are the user's all the same: a save of the list
// keeps them as they stand, passwords included, unless a server of the same
// name replaces one.
TEST(ServerRegistryTest, EntriesThatDoNotLoadStayInTheFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    ASSERT_TRUE(Registry::save(path, {{"Gate", "h", 5000, "u", "pw", false}}));
    // BadPassword will load, without its password; NoHost and Draft will not load at all. The save
    // below has to carry all three through.
    const std::string kept =
        "[BadPassword]\nip = h2\npassword = ABC\nport = 5000\nusername = u2\n"
        "[NoHost]\nport = 1\nusername = u\n[Draft]\n";
    ASSERT_TRUE(veyra_test::writeFile(path, veyra_test::readFile(path) + kept));

    auto servers = Registry::load(path);
    ASSERT_EQ(servers.size(), 2u) << "BadPassword and Gate";
    servers.push_back({"Annex", "h3", 5000, "u3", "pw3", true});
    std::string error;
    // Neither NoHost nor Draft is in the list passed here, so they survive only because save takes
    // them over from the file.
    ASSERT_TRUE(Registry::save(path, servers, &error)) << error;
    Registry::LoadReport report;
    servers = Registry::load(path, &report);
    EXPECT_EQ(servers.size(), 3u);
    ASSERT_EQ(report.skipped.size(), 2u);
    Zu::IniFile ini(path);
    EXPECT_TRUE(ini.hasSection("Draft")) << "an entry without keys is kept too";
    EXPECT_EQ(ini.getString("BadPassword", "password", ""), "ABC")
        << "a password that cannot be deciphered is kept, not saved back empty";
    EXPECT_EQ(ini.getString("NoHost", "port", ""), "1");

    // A new password replaces the one that could not be read.
    servers[1].password = "fresh";
    ASSERT_EQ(servers[1].name, "BadPassword");
    ASSERT_TRUE(Registry::save(path, servers, &error)) << error;
    servers = Registry::load(path);
    EXPECT_EQ(servers[1].password, "fresh");
    EXPECT_EQ(servers[1].unreadablePassword, "");

    // Removing every server keeps the others; a server named like one replaces it.
    ASSERT_TRUE(Registry::save(path, {{"NoHost", "h4", 5000, "u4", "", false}}));
    // Cleared so that the counts below come from this load alone.
    report = {};
    servers = Registry::load(path, &report);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].host, "h4");
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].name, "Draft");
}

// A file that exists but cannot be read gives no list and a reason, and no
// save writes over it.
TEST(ServerRegistryTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    // A key before any section makes the whole file unreadable, not just one entry: Gate is not
    // returned either.
    const std::string text = "ip = 10.0.0.1\n[Gate]\nusername = u\n";
    ASSERT_TRUE(veyra_test::writeFile(path, text));
    Registry::LoadReport report;
    EXPECT_TRUE(Registry::load(path, &report).empty());
    EXPECT_FALSE(report.readable);
    EXPECT_EQ(report.error, "Cannot read '" + path + "': a key comes before the first [section]");
    std::string error;
    // Save must refuse with the same text that load reported, and leave the file byte for byte.
    EXPECT_FALSE(Registry::save(path, {{"New", "h", 5000, "u", "p", false}}, &error));
    EXPECT_EQ(error, report.error);
    EXPECT_EQ(veyra_test::readFile(path), text);

    // A folder where the file should be.
    const std::string folder = dir.file("folder.ini");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    report = {};
    Registry::load(folder, &report);
    EXPECT_FALSE(report.readable);
    EXPECT_NE(report.error.find("it is a folder"), std::string::npos) << report.error;
    EXPECT_FALSE(Registry::save(folder, {}, &error));

    // A file its user may not read (root reads anything: the check runs in a
    // child that has given that up).
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(Registry::save(path, {{"Gate", "h", 5000, "u", "p", false}}));
    const std::string saved = veyra_test::readFile(path);
    // Writable but not readable: a refused save must then come from the failed read, not from a
    // lack of write permission. The open directory mode below likewise leaves the child free to
    // create or rename files there.
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is dropped before the user, because the process loses the right to change it
        // afterwards. Exit code 3 means the ids could not be dropped.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        Registry::LoadReport r;
        Registry::load(path, &r);
        if (r.readable || r.error.find("Permission denied") == std::string::npos) _exit(4);
        // Saving an empty list would wipe out Gate, so a save that went ahead could not go
        // unnoticed.
        _exit(Registry::save(path, {}) ? 5 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Restored before the ASSERT can return, and needed by the last check, which reads the file.
    chmod(dir.path().c_str(), 0700);
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: read as fine, 5: written over";
    EXPECT_EQ(veyra_test::readFile(path), saved);
}

TEST(ServerRegistryTest, RecordsThatWouldNotReadBackAreRefusedAndTheOldFileKept) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    std::vector<ServerRecord> good = {{"A", "h", 5000, "u", "p", false}};
    ASSERT_TRUE(Registry::save(path, good));
    const std::string before = veyra_test::readFile(path);
    // Each record breaks one rule. The line break in B's host would add a port line of its own,
    // and C's name would close its header early and open a second section.
    const ServerRecord bad[] = {
        {"", "h", 5000, "u", "p", false},       {"B", "h\nport = 1", 5000, "u", "p", false},
        {"C]\n[D", "h", 5000, "u", "p", false}, {" E", "h", 5000, "u", "p", false},
        {"F", "h", 0, "u", "p", false},         {"G", "h", 5000, "", "p", false},
        {"H", "h", 5000, "u", " p ", false},  // would be read back as "p"
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(Registry::validate(b).empty()) << b.name;
        // The bad record goes in beside a good one: save refuses the whole list instead of writing
        // the part that is valid.
        EXPECT_FALSE(Registry::save(path, {good[0], b})) << b.name;
        EXPECT_EQ(veyra_test::readFile(path), before);
    }
}

// serverList.ini as a link (a user who keeps it elsewhere, or someone who
// pointed it at another file): read, but a save is refused with the reason
// and neither the link nor its target changes.
TEST(ServerRegistryTest, ALinkIsReadButNeverWrittenThrough) {
    veyra_test::TempDir dir;
    const std::string target = dir.file("elsewhere.ini");
    const std::string path = dir.file("serverList.ini");
    // Saved under the target's own name first; the link is made afterwards, since a save through
    // it would be refused.
    ASSERT_TRUE(Registry::save(target, {{"Gate", "10.0.0.5", 5000, "admin", "pw", false}}));
    const std::string before = veyra_test::readFile(target);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    Registry::LoadReport report;
    ASSERT_EQ(Registry::load(path, &report).size(), 1u);
    EXPECT_TRUE(report.readable);
    std::string error;
    // The host differs from the saved one, so writing through the link would show in the target.
    EXPECT_FALSE(Registry::save(path, {{"Gate", "10.0.0.9", 5000, "admin", "pw", false}}, &error));
    EXPECT_EQ(error, "Failed to save " + path + ": it is a symbolic link (it is left as it is)");
    EXPECT_EQ(veyra_test::readFile(target), before);
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. Still finding a link rules out a
    // save that renamed a new file over it.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ServerRegistryTest, AFileFarLargerThanAnyListIsNotReadAndKept) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    // 5,000,000 bytes, reported as 5.0 MB, against a limit of 4 MiB, which is 4,194,304 bytes.
    std::string junk(5 * 1000 * 1000, 'x');
    // A line break every 61 bytes gives lines of 60 characters, so the size is what stands out and
    // not one endless line.
    for (size_t i = 0; i < junk.size(); i += 61) junk[i] = '\n';
    ASSERT_TRUE(veyra_test::writeFile(path, junk));
    Registry::LoadReport report;
    EXPECT_TRUE(Registry::load(path, &report).empty());
    EXPECT_FALSE(report.readable);
    EXPECT_EQ(report.error, "Cannot read '" + path +
                                "': it is 5.0 MB, larger than any server list can be (at most "
                                "4 MiB); it is kept as it is");
    EXPECT_FALSE(Registry::save(path, {}));
    // Compared inside EXPECT_TRUE so that a failure does not print both five-megabyte strings.
    EXPECT_TRUE(veyra_test::readFile(path) == junk);
}

// Junk in the file: the entries that cannot be servers are named in a short
// box, escaped so that no control character or broken UTF-8 reaches it.
TEST(ServerRegistryTest, EntriesThatAreNoServersAreShownEscapedAndCapped) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    std::string text = "[Gate]\nip = 10.0.0.5\nusername = admin\n";
    // Each name holds an escape sequence, two bytes that are not valid UTF-8, a number and 80 more
    // characters. No section has an ip key, so all 25 are skipped for want of an address.
    for (int i = 0; i < 25; ++i)
        text += "[\x1B[2J\xFF\xFEjunk " + std::to_string(i) + std::string(80, '#') + "]\n";
    ASSERT_TRUE(veyra_test::writeFile(path, text));
    Registry::LoadReport report;
    ASSERT_EQ(Registry::load(path, &report).size(), 1u);
    ASSERT_EQ(report.skipped.size(), 25u);
    const std::string shown = Registry::skippedText(report.skipped);
    // Starts at 1 because the last line has no line break after it: ten breaks make the eleven
    // lines expected.
    size_t lines = 1;
    for (char c : shown) lines += c == '\n';
    EXPECT_EQ(lines, 11u) << "ten entries and the count of the rest";
    EXPECT_NE(shown.find("\\x1B[2J\\xFF\\xFEjunk 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("... (no address)"), std::string::npos) << "names end after 40 characters";
    // 25 skipped less the ten named leaves 15.
    EXPECT_NE(shown.find("... and 15 more"), std::string::npos);
    // Beyond line breaks, only printable ASCII from 0x20 to 0x7E may appear.
    for (unsigned char c : shown) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

// A save cut short leaves "serverList.ini.XXXXXX" with enciphered
// passwords; the next start's load removes it.
TEST(ServerRegistryTest, TheTemporaryFileOfASaveCutShortIsRemovedByTheNextLoad) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("serverList.ini");
    ASSERT_TRUE(Registry::save(path, {{"Gate", "h", 5000, "u", "secret", false}}));
    // Six characters after the dot, the shape of a name made from the XXXXXX pattern.
    const std::string stale = path + ".k3Jd9Q";
    ASSERT_TRUE(veyra_test::writeFile(stale, veyra_test::readFile(path)));
    struct timeval times[2] {};
    gettimeofday(&times[0], nullptr);
    // Makes the copy an hour old. The test covers an old leftover and says nothing about a
    // temporary file written just now.
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimes(stale.c_str(), times), 0);
    // The real list still loads in full while the leftover beside it is removed.
    EXPECT_EQ(Registry::load(path).size(), 1u);
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
}

}  // namespace
