#include "maintenance/FirmwareUpgrade.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "maintenance/MaintenanceTexts.h"
#include "maintenance/TextFormat.h"

namespace maintenance {

namespace {

// Owns the descriptor and closes it on destruction.
class FileSource : public UpgradeSource {
  public:
    explicit FileSource(int fd) : fd_(fd) {}
    ~FileSource() override { ::close(fd_); }
    long long read(uint8_t* buffer, size_t size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            // A signal arrived before any data did; that is no read error, so the read is
            // repeated.
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

  private:
    int fd_;
};

// Tells only that the path can be looked up. A directory passes here and is turned down later by
// fileOpener().
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// For a file left out, source stays null and size 0; the announcement and the sending loop rely on
// both.
struct Part {
    std::string path;
    std::unique_ptr<UpgradeSource> source;
    uint64_t size = 0;
};

}  // namespace

// An empty string means no problem. One file is enough, and if both are missing on disk the kernel
// is the one named.
std::string checkUpgradeFiles(const UpgradeFiles& files) {
    if (files.kernel.empty() && files.firmware.empty()) return text::kNoFiles;
    if (!files.kernel.empty() && !exists(files.kernel))
        return formatText(text::kNotExist, files.kernel);
    if (!files.firmware.empty() && !exists(files.firmware))
        return formatText(text::kNotExist, files.firmware);
    return {};
}

UpgradeOpener fileOpener() {
    return [](const std::string& path, uint64_t* size) -> std::unique_ptr<UpgradeSource> {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        // Measured on the open descriptor, so the size belongs to the very file that will be read,
        // even if the path is replaced meanwhile.
        struct stat st {};
        // Only a regular file has a size that can be announced.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        *size = uint64_t(st.st_size);
        return std::make_unique<FileSource>(fd);
    };
}

FirmwareUpgrade::Result FirmwareUpgrade::run(const UpgradeFiles& files, UpgradeChannel& channel,
                                             Observer& observer, const UpgradeOpener& opener) {
    // Firmware first, then kernel; each is opened and measured before any
    // byte goes out.
    Part parts[2];
    parts[0].path = files.firmware;
    parts[1].path = files.kernel;
    for (Part& part : parts) {
        if (part.path.empty()) continue;
        part.source = opener(part.path, &part.size);
        if (!part.source) {
            observer.upgradeStatus(formatText(text::kFailedToOpen, part.path));
            return Result::NotStarted;
        }
        if (part.size == 0) {
            observer.upgradeStatus(formatText(text::kFileSizeZero, part.path));
            return Result::NotStarted;
        }
        if (part.size > UINT32_MAX) {
            observer.upgradeStatus(formatText(text::kFileTooLarge, part.path));
            return Result::NotStarted;
        }
    }

    if (!channel.begin()) return Result::NotAnnounced;
    if (!channel.announce(uint32_t(parts[0].size), uint32_t(parts[1].size), 0)) {
        channel.end();
        return Result::NotAnnounced;
    }

    auto stoppedByAnswer = [&](const Part& part, uint64_t remaining) {
        printf("FirmwareUpgrade::run the recorder answered with %llu of %llu bytes of %s "
               "unsent; nothing more is sent\n",
               static_cast<unsigned long long>(remaining),
               static_cast<unsigned long long>(part.size), part.path.c_str());
        channel.end();
        return Result::Answered;
    };
    std::vector<uint8_t> block(kWriteSize);
    for (Part& part : parts) {
        if (!part.source) continue;
        if (channel.answered()) return stoppedByAnswer(part, part.size);
        observer.upgradeStatus(formatText(text::kTransfer, part.path));
        observer.upgradeProgress(0);
        uint64_t remaining = part.size;
        while (remaining > 0) {
            if (channel.answered()) return stoppedByAnswer(part, remaining);
            // One write of up to 102 400 bytes, filled from as many reads as
            // it takes; the file ending early is a read error too.
            const size_t want = remaining < kWriteSize ? size_t(remaining) : kWriteSize;
            size_t got = 0;
            while (got < want) {
                const long long n = part.source->read(block.data() + got, want - got);
                if (n <= 0) break;
                got += size_t(n);
            }
            if (got < want) {
                printf("FirmwareUpgrade::run %s: %llu of %llu bytes could be read\n",
                       part.path.c_str(),
                       static_cast<unsigned long long>(part.size - remaining + got),
                       static_cast<unsigned long long>(part.size));
                observer.upgradeStatus(formatText(text::kReadError, part.path));
                channel.abandon();
                return Result::Failed;
            }
            if (!channel.send(block.data(), want)) {
                if (channel.answered()) return stoppedByAnswer(part, remaining);
                observer.upgradeStatus(formatText(text::kSendError, part.path));
                channel.abandon();
                return Result::Failed;
            }
            remaining -= want;
            observer.upgradeProgress(int((part.size - remaining) * 100 / part.size));
        }
    }
    channel.end();
    return Result::Sent;
}

}  // namespace maintenance
