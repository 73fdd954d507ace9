// The manifest beside an export: what `sha256sum -c` makes of it, and names
// that cannot break its lines.
#include <gtest/gtest.h>

#include "archive/ClipManifest.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

// Uses the real sha256sum as the judge of the format: it has to accept the untouched files and
// then notice a change in one of them.
TEST(ClipManifest, Sha256sumChecksEveryFileAndSkipsTheDescription) {
    if (!veyra_test::haveProgram("sha256sum")) GTEST_SKIP() << "no sha256sum";
    veyra_test::TempDir dir;
    // A name with a backslash is written in sha256sum's escaped form.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Lobby-CH01.mp4", "the first clip"}, {"Lobby-CH02.mp4", std::string(100000, 'x')},
        {"odd\\name.mp4", "third"}};
    archive::ClipManifest m;
    m.recorder = "Lobby";
    m.address = "127.0.0.1:5000";
    m.from = 1741600800;
    m.to = 1741601400;
    m.exported = 1741687200;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = dir.file(files[i].first);
        ASSERT_TRUE(veyra_test::writeFile(path, files[i].second));
        // The channel counts from 0 and the camera name from 1. The digest stays empty until the
        // file on disk has been hashed.
        archive::ClipManifest::File f{files[i].first, int(i), "CAM " + std::to_string(i + 1), {}};
        ASSERT_TRUE(archive::sha256File(path, &f.sha256));
        m.files.push_back(f);
    }
    // Written last, since the text needs the digest of each file.
    ASSERT_TRUE(veyra_test::writeFile(dir.file("clip.sha256"), m.text()));
    auto ok = veyra_test::runCommand({"sh", "-c", "cd '" + dir.path() +
                                                      "' && sha256sum --strict -c clip.sha256"});
    EXPECT_EQ(ok.exitCode, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("Lobby-CH02.mp4: OK"), std::string::npos) << ok.out;
    // A changed byte is found.
    ASSERT_TRUE(veyra_test::writeFile(dir.file("Lobby-CH01.mp4"), "the first clap"));
    // The new text is as long as the old one, so only the digest can tell them apart.
    auto bad = veyra_test::runCommand({"sh", "-c", "cd '" + dir.path() +
                                                       "' && sha256sum -c clip.sha256"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.out.find("Lobby-CH01.mp4: FAILED"), std::string::npos) << bad.out;
}

TEST(ClipManifest, DescribesTheClipAndNoNameStartsALine) {
    archive::ClipManifest m;
    // After the line break the name looks just like a checksum line: 64 hex digits, two blanks and
    // a file name. Written as it is, it would become an entry that sha256sum tries to check.
    m.recorder = "Gate\n0000000000000000000000000000000000000000000000000000000000000000  x";
    m.address = "10.0.0.5:5000";
    m.from = 0;
    m.to = 60;
    m.files.push_back({"gate.mp4", 2, "Yard\rcam", std::string(64, 'a')});
    const std::string text = m.text();
    // The line break comes out as a question mark, which keeps the rest of the name on the
    // description's line.
    EXPECT_NE(text.find("# recorder: Gate?0000"), std::string::npos) << text;
    EXPECT_NE(text.find("# from: "), std::string::npos);
    EXPECT_NE(text.find("1970-01-01 00:01:00 UTC"), std::string::npos) << text;
    // A carriage return is replaced too, and channel 2 is shown as 3.
    EXPECT_NE(text.find("# channel 3 (Yard?cam): gate.mp4"), std::string::npos) << text;
    // Exactly one line that sha256sum reads: the file's.
    int hashLines = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // Every line without a leading # counts, so a stray or empty line would raise the number
        // above one.
        if (text[at] != '#') ++hashLines;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(hashLines, 1);
    EXPECT_NE(text.find(std::string(64, 'a') + "  gate.mp4\n"), std::string::npos);
}

TEST(ClipManifest, Sha256OfAFileMatchesTheKnownDigest) {
    veyra_test::TempDir dir;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("abc"), "abc"));
    std::string hex;
    ASSERT_TRUE(archive::sha256File(dir.file("abc"), &hex));
    // The well-known SHA-256 example value for these three letters.
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    int error = 0;
    // A file that cannot be opened gives false, with the system's error number in the optional
    // last argument.
    EXPECT_FALSE(archive::sha256File(dir.file("missing"), &hex, &error));
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
