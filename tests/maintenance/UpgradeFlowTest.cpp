// The upgrade dialog's state without its window, the result texts, and the
// main window's list of servers being upgraded with the post-upgrade pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "maintenance/CDisconnectThread.h"
#include "maintenance/UpgradeFlow.h"
#include "maintenance/UpgradingServers.h"

namespace {

using maintenance::UpgradeFlow;
using Result = maintenance::FirmwareUpgrade::Result;

TEST(UpgradeTexts, ResultsReadDifferentlyInAndOutOfTheDialog) {
    struct Case {
        uint8_t result;
        const char* inDialog;
        const char* without;
    };
    // Only result 2 is worded differently in the two places. A value without a text of its own,
    // such as 9, reads as a failure.
    const Case cases[] = {{0, "upgrade failed.", "upgrade failed."},
                          {1, "upgrade success.", "upgrade success."},
                          {2, "is search mode.", "is searching mode."},
                          {3, "is backup mode.", "is backup mode."},
                          {9, "upgrade failed.", "upgrade failed."}};
    for (const Case& c : cases) {
        EXPECT_EQ(maintenance::upgradeResultMessage("Gate", c.result, true),
                  std::string("'Gate' ") + c.inDialog);
        EXPECT_EQ(maintenance::upgradeResultMessage("Gate", c.result, false),
                  std::string("'Gate' ") + c.without);
    }
}

// Runs the flow to the waiting animation.
UpgradeFlow waiting() {
    UpgradeFlow flow("Gate");
    flow.transferStarted();
    std::string message;
    // Sent leaves the message empty, because the recorder has not given its result yet. The flow
    // goes on to animate until result() or close() is called.
    flow.transferEnded(Result::Sent, &message);
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(flow.animating());
    return flow;
}

TEST(UpgradeFlow, CloseResultsFollowWhatIsPending) {
    UpgradeFlow idle("Gate");
    EXPECT_EQ(idle.close(), UpgradeFlow::kNothingPending);

    UpgradeFlow closedWhileWaiting = waiting();
    // The return value is how the caller learns that a result is still to come; the main window's
    // list of upgrading servers is filled from it, as in the PostUpgrade test below.
    EXPECT_EQ(closedWhileWaiting.close(), UpgradeFlow::kClosedWhileWaiting);
    EXPECT_FALSE(closedWhileWaiting.animating()) << "closing stops the animation";

    UpgradeFlow succeeded = waiting();
    const auto view = succeeded.result(1);
    EXPECT_EQ(view.message, "'Gate' upgrade success.");
    EXPECT_EQ(view.progress, 100);
    EXPECT_EQ(succeeded.close(), UpgradeFlow::kSucceeded);

    UpgradeFlow failed = waiting();
    // Any result but success puts the progress back to 0 and offers another start. Nothing is
    // pending after that, so close() answers as if no upgrade had been made.
    const auto busy = failed.result(2);
    EXPECT_EQ(busy.message, "'Gate' is search mode.");
    EXPECT_EQ(busy.progress, 0);
    EXPECT_EQ(failed.startCaption(), "Restart");
    EXPECT_TRUE(failed.startEnabled());
    EXPECT_EQ(failed.close(), UpgradeFlow::kNothingPending);
}

TEST(UpgradeFlow, AFailedTransferEnablesStartAgainAndAFailedAnnouncementSaysSo) {
    UpgradeFlow flow("Gate");
    flow.transferStarted();
    EXPECT_FALSE(flow.startEnabled());
    std::string message;
    flow.transferEnded(Result::NotAnnounced, &message);
    EXPECT_EQ(message, "Failed to upgrade");
    EXPECT_TRUE(flow.startEnabled());
    // The caption stays "&Start" because the transfer never got through. "Restart" appears only
    // after the recorder itself has turned the upgrade down.
    EXPECT_EQ(flow.startCaption(), "&Start");
    EXPECT_FALSE(flow.animating());
    EXPECT_EQ(flow.close(), UpgradeFlow::kNothingPending);
}

TEST(UpgradeFlow, AResultDuringTheLastBytesIsAppliedWhenTheTransferEnds) {
    UpgradeFlow flow("Gate");
    flow.transferStarted();
    // The recorder can answer before the sending side has finished. Such a result is held back and
    // gives no progress, and transferEnded() then goes straight to Succeeded without the waiting
    // animation.
    EXPECT_FALSE(flow.result(1).progress.has_value());
    std::string message;
    flow.transferEnded(Result::Sent, &message);
    EXPECT_EQ(flow.phase(), UpgradeFlow::Phase::Succeeded);
    EXPECT_FALSE(flow.animating());
    EXPECT_EQ(flow.close(), UpgradeFlow::kSucceeded);
}

// An answer that stopped the transfer early is the result, whichever of the
// two reaches the dialog first: a failure offers "Restart".
TEST(UpgradeFlow, AnEarlyAnswerEndsTheTransferWithItsResult) {
    for (bool resultFirst : {true, false}) {
        SCOPED_TRACE(resultFirst ? "result first" : "transfer's end first");
        UpgradeFlow flow("Gate");
        flow.transferStarted();
        std::string message;
        if (resultFirst) {
            EXPECT_FALSE(flow.result(0).progress.has_value());
            flow.transferEnded(Result::Answered, &message);
        } else {
            flow.transferEnded(Result::Answered, &message);
            EXPECT_EQ(flow.result(0).progress, 0);
        }
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(flow.phase(), UpgradeFlow::Phase::Failed);
        EXPECT_EQ(flow.startCaption(), "Restart");
        EXPECT_TRUE(flow.startEnabled());
        EXPECT_FALSE(flow.animating());
    }
}

// What the worker hands to the user-interface thread, in order.
class Posted {
  public:
    void add(const std::string& host) {
        std::lock_guard<std::mutex> guard(lock_);
        hosts_.push_back(host);
        changed_.notify_all();
    }
    // Waits for at least `count` hosts, so extra ones do not make it hang. The exact list is
    // compared afterwards through hosts().
    bool waitFor(size_t count, int ms = 5000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(ms),
                                 [&] { return hosts_.size() >= count; });
    }
    std::vector<std::string> hosts() {
        std::lock_guard<std::mutex> guard(lock_);
        return hosts_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> hosts_;
};

TEST(PostUpgrade, ClosingWhileWaitingListsTheServerUntilItsResult) {
    maintenance::UpgradingServers upgrading;
    Posted posted;
    // The second argument is the pause in milliseconds after a round, kept short here so that
    // wait() returns soon. `posted` is declared first because the callback refers to it and it has
    // to outlive the worker.
    maintenance::CDisconnectThread worker([&](const std::string& h) { posted.add(h); }, 100);

    UpgradeFlow flow = waiting();
    if (flow.close() == UpgradeFlow::kClosedWhileWaiting) upgrading.add("10.0.0.5");
    EXPECT_TRUE(upgrading.contains("10.0.0.5")) << "Setup then shows 'This server is upgrading.'";

    // Result 1 after the close: the address leaves the list and its entries
    // are disconnected once.
    EXPECT_TRUE(maintenance::postUpgradeDisconnection(upgrading, worker, "10.0.0.5", 1));
    EXPECT_FALSE(upgrading.contains("10.0.0.5"));
    ASSERT_TRUE(posted.waitFor(1));
    // The worker must have finished before the list is compared; otherwise a second, unwanted
    // disconnection could still come after the check.
    worker.wait();
    EXPECT_EQ(posted.hosts(), std::vector<std::string>{"10.0.0.5"});
}

TEST(PostUpgrade, AFailedResultOrAnUnlistedAddressOnlyLeavesTheList) {
    maintenance::UpgradingServers upgrading;
    Posted posted;
    maintenance::CDisconnectThread worker([&](const std::string& h) { posted.add(h); }, 100);
    upgrading.add("10.0.0.5");
    // Adding an address twice keeps one entry, so a single result is enough to take it off the
    // list.
    upgrading.add("10.0.0.5");
    EXPECT_EQ(upgrading.addresses().size(), 1u);
    // A failed upgrade takes the address off the list without disconnecting anything. In the next
    // call the result is a success, but the address was never listed, so again nothing is passed
    // to the worker.
    EXPECT_FALSE(maintenance::postUpgradeDisconnection(upgrading, worker, "10.0.0.5", 0));
    EXPECT_FALSE(upgrading.contains("10.0.0.5"));
    EXPECT_FALSE(maintenance::postUpgradeDisconnection(upgrading, worker, "10.0.0.6", 1));
    worker.wait();
    EXPECT_TRUE(posted.hosts().empty());
}

TEST(PostUpgrade, TheWorkerPausesAfterEachRoundAndANewHostCutsThePauseShort) {
    Posted posted;
    // The pause of 60 seconds is far longer than any wait below, so the second host can only
    // arrive in time if the pause is cut short.
    maintenance::CDisconnectThread worker([&](const std::string& h) { posted.add(h); }, 60000);
    worker.addHost("a");
    ASSERT_TRUE(posted.waitFor(1));
    EXPECT_TRUE(worker.isRunning()) << "pausing";
    const auto before = std::chrono::steady_clock::now();
    worker.addHost("b");  // stops the pausing worker, adds, starts again
    ASSERT_TRUE(posted.waitFor(2));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(posted.hosts(), (std::vector<std::string>{"a", "b"}));
    // A host leaves the worker's own list when it is handed out, so restarting for "b" does not
    // post "a" again.
    EXPECT_TRUE(worker.hosts().empty());
}

}  // namespace
