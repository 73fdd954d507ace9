#include "maintenance/UpgradeFlow.h"

#include "maintenance/MaintenanceTexts.h"
#include "protocol/ProtocolTexts.h"

namespace maintenance {

std::string upgradeResultMessage(const std::string& serverName, uint8_t result, bool inDialog) {
    const char* text = protocol::text::upgradeResult(result);
    if (inDialog && result == 2) text = "is search mode.";
    // Appending a null pointer would be undefined, so a code without a text gets the one for 0.
    if (!text) text = protocol::text::upgradeResult(0);
    return "'" + serverName + "' " + text;
}

std::string UpgradeFlow::startCaption() const {
    return phase_ == Phase::Failed ? text::kRestart : text::kStart;
}

void UpgradeFlow::transferStarted() {
    phase_ = Phase::Transferring;
    stop_ = false;
    earlyResult_.reset();
}

void UpgradeFlow::transferEnded(FirmwareUpgrade::Result result, std::string* message) {
    if (phase_ != Phase::Transferring) return;
    if (result == FirmwareUpgrade::Result::NotAnnounced && message)
        *message = text::kFailedToUpgrade;
    // An answer that came before every byte went out is the result all the
    // same: it is shown (it has arrived or is on its way).
    if (result != FirmwareUpgrade::Result::Sent && result != FirmwareUpgrade::Result::Answered) {
        phase_ = Phase::Idle;
        return;
    }
    phase_ = Phase::Waiting;
    stop_ = false;
    animationStarted_ = true;
    if (earlyResult_) {
        applyResult(*earlyResult_);
        earlyResult_.reset();
    }
}

void UpgradeFlow::applyResult(uint8_t status) {
    stop_ = true;
    phase_ = status == 1 ? Phase::Succeeded : Phase::Failed;
}

UpgradeFlow::ResultView UpgradeFlow::result(uint8_t status) {
    ResultView view;
    view.message = upgradeResultMessage(serverName_, status, true);
    if (phase_ == Phase::Transferring) {
        earlyResult_ = status;
        return view;
    }
    applyResult(status);
    view.progress = status == 1 ? 100 : 0;
    return view;
}

UpgradeFlow::CloseResult UpgradeFlow::close() {
    if (phase_ == Phase::Succeeded) {
        stop_ = true;
        return kSucceeded;
    }
    // A second close while waiting finds stop_ set and returns 0 instead of 2.
    if (!animationStarted_ || stop_) return kNothingPending;
    stop_ = true;
    return kClosedWhileWaiting;
}

}  // namespace maintenance
