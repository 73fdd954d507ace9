#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace maintenance {

// The files of an upgrade; an empty path is not sent.
struct UpgradeFiles {
    std::string kernel;
    std::string firmware;
};

// The checks before the user is asked: "No files" when both paths are empty,
// "[PATH] is not exist." for a path that names nothing (the kernel first);
// empty when the upgrade may go on.
std::string checkUpgradeFiles(const UpgradeFiles& files);

// A file being sent.
class UpgradeSource {
  public:
    virtual ~UpgradeSource() = default;
    // Up to `size` bytes: the count, 0 at the end, -1 on a read error.
    virtual long long read(uint8_t* buffer, size_t size) = 0;
};

// Opens a file for sending: the source and its size in *size, or null with
// errno-style failure (the file cannot be opened).
using UpgradeOpener =
    std::function<std::unique_ptr<UpgradeSource>(const std::string& path, uint64_t* size)>;
// Regular files of the file system, read as raw bytes.
UpgradeOpener fileOpener();

// The connection the upgrade goes out on. begin() takes it and its send lock,
// which stays held until end() or abandon(); nothing else is written on the
// connection meanwhile.
class UpgradeChannel {
  public:
    virtual ~UpgradeChannel() = default;
    // False when there is no logged-in connection.
    virtual bool begin() = 0;
    // The announcement (type 103) with the three sizes; true when all of it
    // was written.
    virtual bool announce(uint32_t firmwareSize, uint32_t kernelSize, uint32_t thirdSize) = 0;
    // Raw bytes, without any message header; true when all were written.
    virtual bool send(const uint8_t* bytes, size_t size) = 0;
    // The stream stopped short of what was announced: the connection is out
    // of step with the recorder and is closed.
    virtual void abandon() = 0;
    // Every announced byte went out, or the recorder answered first.
    virtual void end() = 0;
    // The recorder has answered the upgrade (type 104) since begin(): the
    // transfer stops at once and sends nothing more. Any thread.
    virtual bool answered() const { return false; }
};

// The firmware upgrade's transfer: the announcement with the sizes of the
// firmware, the kernel and a third file (always 0), then the firmware file and
// then the kernel file as raw bytes in writes of 102 400 bytes, all under the
// connection's send lock. It stops at the first failure: both files are opened
// and measured before anything is sent; a read error or a short send after the
// announcement closes the connection and the kernel is never sent after a
// failed firmware part. The recorder may answer before it has every byte (it
// found the firmware bad): the command connection reads on while the files
// go out, and the answer stops the transfer at once, between two writes or
// inside one; the connection stays open (the recorder has left its raw mode).
//
// run() blocks its caller (a worker thread, or the command-line client) for
// the whole transfer. Observer calls come on that thread.
class FirmwareUpgrade {
  public:
    static constexpr size_t kWriteSize = 102400;

    class Observer {
      public:
        virtual ~Observer() = default;
        // The status line: "Transfer PATH file...", and the failures.
        virtual void upgradeStatus(const std::string& /*text*/) {}
        // 0 to 100 for the file being sent: (size − remaining) × 100 ÷ size.
        virtual void upgradeProgress(int /*percent*/) {}
    };

    enum class Result {
        Sent,          // every byte went out; the recorder's result (104) follows
        NotStarted,    // a file could not be used; nothing was sent (status says why)
        NotAnnounced,  // the announcement was not written: "Failed to upgrade"
        Failed,        // stopped after the announcement (status says why); connection closed
        Answered,      // the recorder answered before every byte went out; nothing more sent
    };

    static Result run(const UpgradeFiles& files, UpgradeChannel& channel, Observer& observer,
                      const UpgradeOpener& opener = fileOpener());
};

}  // namespace maintenance
