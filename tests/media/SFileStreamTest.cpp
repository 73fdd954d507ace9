/*
 * Checks a buffered file stream against real files, with a fresh temporary directory for each
 * test. The tests tell buffered bytes from written ones by comparing sizeNoFlush(), which reports
 * what the file already holds, with size(), which pushes the buffer out first. The order of calls
 * therefore matters: a size() or seek() placed earlier would empty the buffer and hide what the
 * next check looks for. The final contents are read back by a separate helper, not through the
 * stream.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "AviTestHelpers.h"
#include "media/SFileStream.h"
#include "support/TempDir.h"

namespace {

using SIO::SFileStream;
using SIO::SStream;

TEST(SFileStreamTest, WritesWaitInTheBufferUntilTheNextWouldNotFit) {
    veyra_test::TempDir dir;
    std::string path = dir.file("b.bin");
    SFileStream f(16);
    ASSERT_TRUE(f.open(path, SStream::OpenMode::kCreate));
    ASSERT_TRUE(f.write("0123456789", 10));
    EXPECT_EQ(f.sizeNoFlush(), 0) << "a small write went to the file at once";
    ASSERT_TRUE(f.write("abcdef", 6));  // fills the buffer exactly
    EXPECT_EQ(f.sizeNoFlush(), 0);
    ASSERT_TRUE(f.write("X", 1));  // does not fit: the buffer goes out first
    // These are the 10 + 6 bytes of the earlier writes; the X is still in the buffer.
    EXPECT_EQ(f.sizeNoFlush(), 16);
    EXPECT_EQ(f.size(), 17) << "size flushes";
    ASSERT_TRUE(f.write(std::string(40, 'L').data(), 40));  // larger than the buffer
    // 17 bytes were already out, and a block of 40 is not held back by a 16-byte buffer.
    EXPECT_EQ(f.sizeNoFlush(), 57);
    ASSERT_TRUE(f.close());
    EXPECT_EQ(veyra_test::readFile(path), "0123456789abcdefX" + std::string(40, 'L'));
}

TEST(SFileStreamTest, SeekFlushesAndWritesInPlace) {
    veyra_test::TempDir dir;
    std::string path = dir.file("s.bin");
    // A buffer of 1 MiB cannot fill up here, so only the seek can have moved the 12 bytes into the
    // file.
    SFileStream f(1 << 20);
    ASSERT_TRUE(f.open(path, SStream::OpenMode::kCreate));
    ASSERT_TRUE(f.write("hello, world", 12));
    EXPECT_EQ(f.seek(7, SStream::Origin::kBegin), 7);
    EXPECT_EQ(f.sizeNoFlush(), 12);
    ASSERT_TRUE(f.write("WORLD", 5));
    EXPECT_EQ(f.seek(0, SStream::Origin::kEnd), 12);
    ASSERT_TRUE(f.write("!", 1));
    EXPECT_EQ(f.seek(-13, SStream::Origin::kCurrent), 0);
    char back[13] = {};
    EXPECT_EQ(f.read(back, 20), 13);
    EXPECT_EQ(std::string(back, 13), "hello, WORLD!");
    EXPECT_EQ(f.seek(-1, SStream::Origin::kBegin), -1);
    ASSERT_TRUE(f.truncate(5));
    ASSERT_TRUE(f.close());
    EXPECT_EQ(veyra_test::readFile(path), "hello");
}

TEST(SFileStreamTest, AFailedWriteIsReportedAndLeavesAnUnbrokenBeginning) {
    veyra_test::TempDir dir;
    std::string path = dir.file("f.bin");
    std::string expected;
    int failedAt = -1;
    {
        SFileStream f(64);
        ASSERT_TRUE(f.open(path, SStream::OpenMode::kCreate));
        avi_test::FileSizeLimit cap(1000);
        // Two 40-byte pieces do not fit in 64 bytes, so each write pushes out the piece before it.
        // Piece 25 brings the file to 1000 bytes, and piece 26 meets the limit.
        for (int i = 0; i < 100 && failedAt < 0; ++i) {
            std::string piece(40, char('a' + i % 26));
            if (f.write(piece.data(), piece.size()))
                expected += piece;
            else
                failedAt = i;
        }
        if (failedAt < 0) {
            EXPECT_FALSE(f.flush()) << "the failure was never reported";
        }
        EXPECT_NE(f.lastError(), 0);
        EXPECT_EQ(f.sizeNoFlush(), 1000);
        // After the report, writes inside the file go through again.
        EXPECT_EQ(f.seek(0, SStream::Origin::kBegin), 0);
        EXPECT_TRUE(f.write("A", 1));
        EXPECT_TRUE(f.flush());
    }
    EXPECT_GE(failedAt, 20);
    std::string got = veyra_test::readFile(path);
    ASSERT_EQ(got.size(), 1000u);
    // An accepted piece may still be in the buffer when the limit is hit: 26 accepted pieces make
    // 1040 bytes, but only the first 1000 are on disk.
    std::string want = expected.substr(0, 1000);
    want[0] = 'A';
    EXPECT_EQ(got, want);
}

TEST(SFileStreamTest, OpenModesAndFailures) {
    veyra_test::TempDir dir;
    SFileStream f;
    EXPECT_FALSE(f.open(dir.file("missing"), SStream::OpenMode::kReadExisting));
    EXPECT_NE(f.lastError(), 0);
    EXPECT_FALSE(f.write("x", 1));
    ASSERT_TRUE(veyra_test::writeFile(dir.file("old"), "old contents"));
    ASSERT_TRUE(f.open(dir.file("old"), SStream::OpenMode::kReadExisting));
    EXPECT_FALSE(f.write("x", 1)) << "written to a file opened for reading";
    EXPECT_EQ(f.size(), 12);
    // The stream is still open for reading here; open() needs no close() before it.
    ASSERT_TRUE(f.open(dir.file("old"), SStream::OpenMode::kCreate));
    EXPECT_EQ(f.size(), 0) << "create truncates";
}

// A recording's name that is a link (or a pipe) is refused before anything
// is opened: nothing is written through it, nothing waits for a reader.
TEST(SFileStreamTest, ARecordingNeverGoesThroughALinkNorIntoAPipe) {
    veyra_test::TempDir dir;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("precious"), "mine"));
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("rec.avi").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.avi").c_str(), 0600), 0);
    SFileStream f;
    EXPECT_FALSE(f.open(dir.file("rec.avi"), SStream::OpenMode::kCreate));
    EXPECT_EQ(f.lastError(), ELOOP);
    EXPECT_FALSE(f.open(dir.file("pipe.avi"), SStream::OpenMode::kCreate));
    EXPECT_EQ(f.lastError(), ENODEV);
    // Create mode truncates, so following the link would have emptied this file even without a
    // write.
    EXPECT_EQ(veyra_test::readFile(dir.file("precious")), "mine");
}

}  // namespace
