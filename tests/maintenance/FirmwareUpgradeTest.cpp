// The firmware transfer: the announcement, the order of the files, the writes
// and their progress, and that it stops at the first failure.
#include <gtest/gtest.h>

#include <cstring>

#include "maintenance/FirmwareUpgrade.h"
#include "support/TempDir.h"

namespace {

using maintenance::FirmwareUpgrade;
using maintenance::UpgradeFiles;
using veyra_test::TempDir;
using Result = FirmwareUpgrade::Result;

// Records what goes out; `failSendAt` makes the Nth raw write fail (1-based).
class RecordingChannel : public maintenance::UpgradeChannel {
  public:
    bool begin() override {
        events.push_back("begin");
        return connected;
    }
    bool announce(uint32_t firmware, uint32_t kernel, uint32_t third) override {
        events.push_back("announce " + std::to_string(firmware) + " " + std::to_string(kernel) +
                         " " + std::to_string(third));
        return announceSucceeds;
    }
    bool send(const uint8_t* bytes, size_t size) override {
        // The size is recorded before any outcome is decided, so a write that fails or is cut
        // short counts too. After the push, writes.size() is the number of the current write,
        // starting at 1, which is why 0 in the three trigger fields means never.
        writes.push_back(size);
        if (int(writes.size()) == failSendAt) return false;
        // An answer that arrives while this write is under way: the rest of
        // it does not go out.
        if (int(writes.size()) == answerDuringSend) {
            // Half of the block reaches the stream, 51200 of 102400 bytes, and the call returns
            // false just as a broken send does. Only answered() lets the transfer tell the two
            // apart.
            answer = true;
            stream.insert(stream.end(), bytes, bytes + size / 2);
            return false;
        }
        stream.insert(stream.end(), bytes, bytes + size);
        // Here the write succeeds in full, so the transfer learns of the answer only by asking
        // answered() before its next write.
        if (int(writes.size()) == answerAfterSend) answer = true;
        return true;
    }
    void abandon() override { events.push_back("abandon"); }
    void end() override { events.push_back("end"); }
    bool answered() const override { return answer; }

    bool connected = true;
    int answerAfterSend = 0;   // the recorder answers after the Nth write
    int answerDuringSend = 0;  // ... or while the Nth write goes out
    bool answer = false;
    bool announceSucceeds = true;
    int failSendAt = 0;
    std::vector<std::string> events;
    std::vector<size_t> writes;
    std::vector<uint8_t> stream;
};

// Statuses and progress go into separate lists, so a test can check the order within each but not
// between them.
class Seen : public FirmwareUpgrade::Observer {
  public:
    void upgradeStatus(const std::string& t) override { statuses.push_back(t); }
    void upgradeProgress(int p) override { progress.push_back(p); }
    std::vector<std::string> statuses;
    std::vector<int> progress;
};

// Byte i is seed + 3 * i modulo 256, so seed 7 gives 7, 10, 13 and so on. Different seeds keep the
// firmware and the kernel distinguishable in the stream. The full path is returned, ready to be
// put into UpgradeFiles.
std::string makeFile(const TempDir& dir, const std::string& name, size_t size, uint8_t seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 3);
    veyra_test::writeFile(dir.file(name), bytes);
    return dir.file(name);
}

TEST(UpgradeChecks, NoFileOrAMissingOneIsRefusedBeforeAsking) {
    TempDir dir;
    const std::string real = makeFile(dir, "k.bin", 10, 1);
    // UpgradeFiles takes the kernel path first and the firmware path second, the reverse of the
    // order in which they are announced and sent. An empty path means that file was not chosen;
    // one of the two is enough.
    const std::pair<UpgradeFiles, std::string> cases[] = {
        {{"", ""}, "No files"},
        {{dir.file("nope.bin"), ""}, "[" + dir.file("nope.bin") + "] is not exist."},
        {{real, dir.file("fw.bin")}, "[" + dir.file("fw.bin") + "] is not exist."},
        {{real, ""}, ""},
        {{"", real}, ""},
    };
    for (const auto& [files, expected] : cases)
        EXPECT_EQ(maintenance::checkUpgradeFiles(files), expected);
}

TEST(Upgrade, A250000ByteFileGoesOutInThreeWritesWithProgress40_81_100) {
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 250000, 7);
    RecordingChannel channel;
    Seen seen;
    EXPECT_EQ(FirmwareUpgrade::run({"", firmware}, channel, seen), Result::Sent);
    EXPECT_EQ(channel.events, (std::vector<std::string>{"begin", "announce 250000 0 0", "end"}));
    // A write carries at most 102400 bytes, so 250000 bytes split into two full blocks and a rest
    // of 45200.
    EXPECT_EQ(channel.writes, (std::vector<size_t>{102400, 102400, 45200}));
    // Percentages are rounded down: 102400 of 250000 is 40.96, reported as 40, and 204800 is
    // 81.92, reported as 81. The leading 0 comes before the first write.
    EXPECT_EQ(seen.progress, (std::vector<int>{0, 40, 81, 100}));
    EXPECT_EQ(seen.statuses, std::vector<std::string>{"Transfer " + firmware + " file..."});
    EXPECT_EQ(std::string(channel.stream.begin(), channel.stream.end()),
              veyra_test::readFile(firmware));
}

// The recorder answers early (it found the firmware bad): nothing more goes
// out, the kernel least of all, and the connection stays (no abandon).
TEST(Upgrade, AnAnswerDuringTheTransferStopsItAtOnce) {
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 500000, 7);
    const std::string kernel = makeFile(dir, "k.bin", 300000, 9);
    struct Case {
        const char* name;
        int after, during;
        size_t firmwareBytes;
    };
    // 500000 bytes make four full writes and a fifth of 90400. The first case stops after one
    // whole write, the second halfway through write two, and the third halfway through write five,
    // where only the kernel would have been left to send.
    const Case cases[] = {
        {"between two writes", 1, 0, 102400},
        {"inside a write", 0, 2, 102400 + 51200},
        {"during the last firmware write", 0, 5, 4 * 102400 + 90400 / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingChannel channel;
        channel.answerAfterSend = c.after;
        channel.answerDuringSend = c.during;
        Seen seen;
        EXPECT_EQ(FirmwareUpgrade::run({kernel, firmware}, channel, seen), Result::Answered);
        // The kernel's 300000 bytes were announced but are never sent. An answer still closes the
        // transfer with "end", where a read or send failure closes it with "abandon".
        EXPECT_EQ(channel.events,
                  (std::vector<std::string>{"begin", "announce 500000 300000 0", "end"}));
        EXPECT_EQ(channel.stream.size(), c.firmwareBytes) << "not a kernel byte";
        // Starting a file reports "Transfer <path> file...", so a status containing the kernel's
        // path would show that its transfer had begun.
        for (const std::string& status : seen.statuses)
            EXPECT_EQ(status.find(kernel), std::string::npos) << status;
    }
}

TEST(Upgrade, AKernelAloneIsAnnouncedSecondWithZerosAround) {
    TempDir dir;
    const std::string kernel = makeFile(dir, "k.bin", 1234, 1);
    RecordingChannel channel;
    Seen seen;
    EXPECT_EQ(FirmwareUpgrade::run({kernel, ""}, channel, seen), Result::Sent);
    // Index 0 holds "begin". The announcement lists firmware, kernel and a third size, and a file
    // that was not chosen counts as 0.
    EXPECT_EQ(channel.events[1], "announce 0 1234 0");
}

TEST(Upgrade, TheFirmwareGoesBeforeTheKernel) {
    TempDir dir;
    const std::string kernel = makeFile(dir, "k.bin", 300000, 1);
    const std::string firmware = makeFile(dir, "fw.bin", 5000, 2);
    RecordingChannel channel;
    Seen seen;
    EXPECT_EQ(FirmwareUpgrade::run({kernel, firmware}, channel, seen), Result::Sent);
    EXPECT_EQ(channel.events[1], "announce 5000 300000 0");
    const std::string expected = veyra_test::readFile(firmware) + veyra_test::readFile(kernel);
    EXPECT_EQ(std::string(channel.stream.begin(), channel.stream.end()), expected);
    // Files do not share a write: the firmware's 5000 bytes go out alone, and the kernel then
    // starts its own blocks, 102400, 102400 and 95200.
    EXPECT_EQ(channel.writes, (std::vector<size_t>{5000, 102400, 102400, 95200}));
    EXPECT_EQ(seen.statuses, (std::vector<std::string>{"Transfer " + firmware + " file...",
                                                       "Transfer " + kernel + " file..."}));
}

// A source that fails after `good` bytes.
class FailingSource : public maintenance::UpgradeSource {
  public:
    explicit FailingSource(size_t good) : left_(good) {}
    long long read(uint8_t* buffer, size_t size) override {
        // The error is -1, kept apart from a count of bytes. It comes only once the good bytes are
        // used up, so the read before it may return fewer bytes than were asked for.
        if (left_ == 0) return -1;
        const size_t n = size < left_ ? size : left_;
        std::memset(buffer, 0xAB, n);
        left_ -= n;
        return (long long)n;
    }

  private:
    size_t left_;
};

TEST(Upgrade, AReadErrorInTheFirmwareStopsItAndTheKernelIsNeverSent) {
    TempDir dir;
    const std::string kernel = makeFile(dir, "k.bin", 1000, 1);
    const std::string firmware = makeFile(dir, "fw.bin", 300000, 2);
    // Only the firmware is replaced by the failing source; the kernel is opened as usual and could
    // be sent if the transfer went on. The opener must also fill in the size, because that is what
    // gets announced.
    maintenance::UpgradeOpener opener = [&](const std::string& path, uint64_t* size) {
        if (path == firmware) {
            *size = 300000;
            // The pointer is built as the base type because both returns of a lambda without a
            // declared return type must have the same type.
            return std::unique_ptr<maintenance::UpgradeSource>(new FailingSource(150000));
        }
        return maintenance::fileOpener()(path, size);
    };
    RecordingChannel channel;
    Seen seen;
    EXPECT_EQ(FirmwareUpgrade::run({kernel, firmware}, channel, seen, opener), Result::Failed);
    EXPECT_EQ(channel.events,
              (std::vector<std::string>{"begin", "announce 300000 1000 0", "abandon"}));
    // Of the 150000 readable bytes, 102400 fill the first block. The 47600 left cannot fill the
    // second before the error, and that partial block is not sent.
    EXPECT_EQ(channel.stream.size(), 102400u) << "only whole reads went out";
    EXPECT_EQ(seen.statuses.back(), "read " + firmware + " error");
}

TEST(Upgrade, AShortSendStopsAtOnce) {
    TempDir dir;
    const std::string kernel = makeFile(dir, "k.bin", 1000, 1);
    const std::string firmware = makeFile(dir, "fw.bin", 300000, 2);
    RecordingChannel channel;
    channel.failSendAt = 2;
    Seen seen;
    EXPECT_EQ(FirmwareUpgrade::run({kernel, firmware}, channel, seen), Result::Failed);
    // The failing write is counted as well, so 2 means that nothing was tried after it: neither
    // the rest of the firmware nor the kernel.
    EXPECT_EQ(channel.writes.size(), 2u);
    EXPECT_EQ(channel.events.back(), "abandon");
    EXPECT_EQ(seen.statuses.back(), "send " + firmware + " error");
}

TEST(Upgrade, FilesThatCannotBeSentAreRefusedBeforeTheAnnouncement) {
    TempDir dir;
    const std::string good = makeFile(dir, "good.bin", 10, 1);
    const std::string empty = makeFile(dir, "empty.bin", 0, 1);
    struct Case {
        UpgradeFiles files;
        std::string status;
    };
    // The empty file is tried in both places, as firmware and as kernel. In each case the other
    // file is usable, yet the whole upgrade is refused.
    const Case cases[] = {
        {{good, empty}, empty + " filesize is zero"},
        {{empty, good}, empty + " filesize is zero"},
        {{good, dir.path()}, "Failed to open " + dir.path()},  // a folder is no firmware
    };
    for (const Case& c : cases) {
        RecordingChannel channel;
        Seen seen;
        EXPECT_EQ(FirmwareUpgrade::run(c.files, channel, seen), Result::NotStarted);
        // Not even begin() was called, so a refused file leaves the connection untouched.
        EXPECT_TRUE(channel.events.empty()) << c.status;
        EXPECT_EQ(seen.statuses, std::vector<std::string>{c.status});
    }
}

TEST(Upgrade, AnAnnouncementThatDoesNotGoOutSendsNothingElse) {
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 10, 1);
    // With false, begin() already fails; with true, begin() succeeds and announce() fails. Both
    // give the same result, and no file byte follows.
    for (bool connected : {false, true}) {
        RecordingChannel channel;
        channel.connected = connected;
        channel.announceSucceeds = false;
        Seen seen;
        EXPECT_EQ(FirmwareUpgrade::run({"", firmware}, channel, seen), Result::NotAnnounced);
        EXPECT_TRUE(channel.writes.empty());
    }
}

}  // namespace
