#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "maintenance/FirmwareUpgrade.h"

namespace maintenance {

// "'NAME' " followed by the text of an upgrade result. In the upgrade dialog
// 2 reads "is search mode.", without it "is searching mode."; any result
// other than 1 to 3 reads "upgrade failed.".
std::string upgradeResultMessage(const std::string& serverName, uint8_t result, bool inDialog);

// The upgrade dialog's state without the window: what Start, Close and the
// recorder's result (type 104) do to it. One thread (the dialog's).
//
//   Idle --Start--> Transferring --all sent, or answered early--> Waiting (animation)
//   Waiting --result 1--> Succeeded;  --other result--> Failed ("Restart")
//   Transferring --failure--> Idle (Start enabled again)
//
// A result that arrives while the transfer is still being finished is kept and
// applied when it ends.
class UpgradeFlow {
  public:
    enum class Phase { Idle, Transferring, Waiting, Succeeded, Failed };
    // How the dialog ended: 0 nothing pending, 1 the upgrade succeeded, 2 closed
    // while waiting for the result (the main window keeps the address in its
    // list of servers being upgraded).
    enum CloseResult { kNothingPending = 0, kSucceeded = 1, kClosedWhileWaiting = 2 };

    explicit UpgradeFlow(const std::string& serverName) : serverName_(serverName) {}

    Phase phase() const { return phase_; }
    bool startEnabled() const { return phase_ == Phase::Idle || phase_ == Phase::Failed; }
    // "&Start", or "Restart" after a failed result.
    std::string startCaption() const;
    bool animating() const { return phase_ == Phase::Waiting && !stop_; }
    bool stopRequested() const { return stop_; }

    // Start pressed after the checks and the question: the transfer begins.
    void transferStarted();
    // The transfer's outcome; the status text to show for NotAnnounced as a
    // message ("Failed to upgrade") is in *message.
    void transferEnded(FirmwareUpgrade::Result result, std::string* message);

    // The recorder's result: the text for the status line and the message
    // box, the progress to show (100 on success, 0 otherwise; empty when the
    // result arrived during the transfer and waits for its end).
    struct ResultView {
        std::string message;
        std::optional<int> progress;
    };
    ResultView result(uint8_t status);

    // Close pressed (or the dialog cancelled): the close result; stop is set
    // when something was pending.
    CloseResult close();

  private:
    void applyResult(uint8_t status);

    const std::string serverName_;
    Phase phase_ = Phase::Idle;
    bool stop_ = false;
    bool animationStarted_ = false;
    std::optional<uint8_t> earlyResult_;
};

}  // namespace maintenance
