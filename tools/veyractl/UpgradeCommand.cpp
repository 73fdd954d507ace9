// veyractl upgrade: sends a firmware file and/or a kernel file to the
// recorder through the firmware transfer the upgrade dialog uses, and waits
// for the recorder's result.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "Commands.h"
#include "RecorderConnection.h"
#include "maintenance/FirmwareUpgrade.h"
#include "maintenance/SessionUpgradeChannel.h"
#include "maintenance/UpgradeFlow.h"

namespace {

// The recorder connection that also keeps the upgrade result (type 104).
class UpgradeConnection : public RecorderConnection {
  public:
    // Its connections stop before the result field goes away.
    ~UpgradeConnection() override { close(); }
    int result() const { return result_.load(); }

  protected:
    // Command connection thread.
    void onUpgradeResult(uint8_t result) override {
        result_ = result;
        notify();
    }

  private:
    std::atomic<int> result_{-1};
};

// The transfer's status and progress on the terminal (this thread).
class Progress : public maintenance::FirmwareUpgrade::Observer {
  public:
    explicit Progress(Console& console) : console_(console) {}
    void upgradeStatus(const std::string& text) override {
        status_ = text;
        console_.progress(status_);
    }
    void upgradeProgress(int percent) override {
        console_.progress(status_ + " " + std::to_string(percent) + "%");
    }
    const std::string& status() const { return status_; }

  private:
    Console& console_;
    std::string status_;
};

}  // namespace

int runUpgrade(CommandContext& context) {
    if (int status = checkArguments(context, {"firmware", "kernel", "yes"}, 0, 0)) return status;
    maintenance::UpgradeFiles files;
    files.firmware = context.args.text("firmware");
    files.kernel = context.args.text("kernel");
    if (files.firmware.empty() && files.kernel.empty())
        return context.console.usageError("'upgrade' needs --firmware FILE and/or --kernel FILE");
    if (!context.args.has("yes"))
        return context.console.usageError(
            "'upgrade' replaces the recorder's software: add --yes to confirm");
    const std::string problem = maintenance::checkUpgradeFiles(files);
    if (!problem.empty()) return context.console.fail(problem);
    int status = 0;
    // The recorder answers once it has written the new software.
    auto deadline = makeDeadline(context, 300, false, &status);
    if (!deadline) return status;

    UpgradeConnection connection;
    if ((status = openRecorder(context, connection, *deadline))) return status;
    Progress progress(context.console);
    maintenance::SessionUpgradeChannel channel(connection.session());
    const auto sent = maintenance::FirmwareUpgrade::run(files, channel, progress);
    context.console.endProgress();
    switch (sent) {
        case maintenance::FirmwareUpgrade::Result::Sent:
        case maintenance::FirmwareUpgrade::Result::Answered:  // the result is in
            break;
        case maintenance::FirmwareUpgrade::Result::NotAnnounced:
            return context.console.fail(connection.reportLine("Failed to upgrade"));
        default:
            return context.console.fail(connection.reportLine(progress.status()));
    }
    context.console.progress("Upgrading DVR... Please wait.");
    const auto wait = connection.waitUntil([&] { return connection.result() >= 0; }, *deadline);
    context.console.endProgress();
    if (wait != RecorderConnection::Wait::Done)
        return context.console.fail(connection.reasonFor(wait, *deadline));
    const uint8_t result = uint8_t(connection.result());
    const std::string message = maintenance::upgradeResultMessage(connection.name(), result, false);
    if (result != 1) return context.console.fail(message);
    context.console.line(message);
    return 0;
}
