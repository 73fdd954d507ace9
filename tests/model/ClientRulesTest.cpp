// The client model's decisions that need no window: reconnect delays, the command
// enabling of the server list and what a drop from the server tree does.
#include <gtest/gtest.h>

#include "model/CommandEnabling.h"
#include "model/DropPlanner.h"
#include "model/ReconnectBackoff.h"

namespace {

using model::CommandEnabling;
using model::DropPlan;
using model::DropPlanner;

TEST(ReconnectBackoffTest, DoublesUpToThirtySecondsAndStartsAfreshOnReset) {
    // A random source fixed at 0.0 takes nothing off the delays, so they can be compared exactly.
    // The sixth doubling step would be 32000 ms and is cut to 30000.
    model::ReconnectBackoff exact([] { return 0.0; });
    std::vector<int> delays;
    for (int i = 0; i < 8; ++i) delays.push_back(exact.nextDelayMs());
    EXPECT_EQ(delays, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    exact.reset();
    EXPECT_EQ(exact.nextDelayMs(), 1000);
}

TEST(ReconnectBackoffTest, JitterShortensByAtMostAQuarter) {
    model::ReconnectBackoff late([] { return 0.999; });
    // Six calls bring the delay to its 30000 ms ceiling, so the seventh shows the jitter on the
    // full value: a quarter off would be 22500, and a draw just below 1 must stay above that.
    for (int i = 0; i < 6; ++i) late.nextDelayMs();
    const int d = late.nextDelayMs();
    EXPECT_GT(d, 22500);
    EXPECT_LT(d, 30000);
    model::ReconnectBackoff random;
    for (int i = 0; i < 50; ++i) {
        const int v = random.nextDelayMs();
        // The smallest possible delay is the first one, 1000 ms, less a quarter.
        EXPECT_GE(v, 750);
        EXPECT_LE(v, 30000);
    }
}

TEST(CommandEnablingTest, RulesByEntryState) {
    using S = CommandEnabling::EntryState;
    // "connecting" and "ended" differ in the third flag alone, and that flag decides whether
    // Connect or Disconnect is offered. An upgrade under way blocks both, and setup too, but
    // leaves the upgrade command enabled. Model 2 loses only the upgrade.
    const struct {
        const char* name;
        S state;
        bool connect, disconnect, setup, upgrade;
    } cases[] = {
        {"idle", S{false, false, false, false, 5}, true, false, false, false},
        {"connecting", S{true, false, true, false, 5}, false, true, false, false},
        {"logged in", S{true, true, false, false, 5}, false, true, true, true},
        {"logged in model 2", S{true, true, false, false, 2}, false, true, true, false},
        {"upgrading", S{true, true, false, true, 5}, false, false, false, true},
        {"ended", S{true, false, false, false, 5}, true, false, false, false},
    };
    for (const auto& c : cases) {
        const CommandEnabling e = CommandEnabling::evaluate(c.state, false, CommandEnabling{});
        EXPECT_EQ(e.connect, c.connect) << c.name;
        EXPECT_EQ(e.modify, c.connect) << c.name;
        EXPECT_EQ(e.remove, c.connect) << c.name;
        EXPECT_EQ(e.disconnect, c.disconnect) << c.name;
        EXPECT_EQ(e.setup, c.setup) << c.name;
        EXPECT_EQ(e.search, c.setup) << c.name;
        EXPECT_EQ(e.upgrade, c.upgrade) << c.name;
        // These four do not depend on the entry's state; connectAll is on here because the second
        // argument says that no such run is under way.
        EXPECT_TRUE(e.add && e.scan && e.backup && e.connectAll) << c.name;
    }
}

TEST(CommandEnablingTest, NoSelectionKeepsTheEntryCommandsAndConnectAllFollowsItsRun) {
    CommandEnabling previous;
    previous.disconnect = true;
    previous.connect = false;
    // Without a selected entry the entry commands are copied from `previous`, while connectAll is
    // worked out anew from the second argument.
    const CommandEnabling e = CommandEnabling::evaluate(std::nullopt, true, previous);
    EXPECT_TRUE(e.disconnect);
    EXPECT_FALSE(e.connect);
    EXPECT_FALSE(e.connectAll);
}

// Leaves all but the count at its default, which the tests take as shown in no pane, neither
// hidden nor disabled.
DropPlanner::Cameras cameras(int count) {
    DropPlanner::Cameras c;
    c.count = count;
    return c;
}

// Keeps the order of the puts, so a comparison also checks which pane is filled first.
std::vector<int> targets(const DropPlan& plan) {
    std::vector<int> out;
    for (const DropPlan::Put& p : plan.puts) out.push_back(p.toPane);
    return out;
}

TEST(DropPlannerTest, CameraGroupFillsFromTheDropPaneUpToPane63) {
    DropPlanner::Cameras c = cameras(16);
    c.pane[8] = 64;  // camera 9 is shown in pane 64 already
    // Panes 56 to 63 hold eight of the sixteen cameras, channels 0 to 7. Channel 8 gets no place,
    // so its old pane is not emptied, and since only part of the group is shown each channel is
    // requested by itself.
    const DropPlan plan = DropPlanner::groupDrop(56, c);
    EXPECT_EQ(targets(plan), (std::vector<int>{56, 57, 58, 59, 60, 61, 62, 63}));
    EXPECT_EQ(plan.puts.front().channel, 0);
    EXPECT_EQ(plan.puts.back().channel, 7);
    EXPECT_EQ(plan.emptyFirst, (std::vector<int>{56, 57, 58, 59, 60, 61, 62, 63}));
    EXPECT_TRUE(plan.emptyOld.empty()) << "camera 9 stays in pane 64";
    EXPECT_FALSE(plan.requestAll);
    EXPECT_EQ(plan.requestChannels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(DropPlannerTest, CameraGroupBeyondPane63PlacesOnlyTheFirstCamera) {
    const DropPlan plan = DropPlanner::groupDrop(70, cameras(16));
    EXPECT_EQ(targets(plan), std::vector<int>{70});
    EXPECT_EQ(plan.puts.front().channel, 0);
    EXPECT_EQ(plan.requestChannels, std::vector<int>{0});
}

TEST(DropPlannerTest, CameraGroupThatFitsIsRequestedInOneRequestUnlessAChannelIsHidden) {
    DropPlanner::Cameras c = cameras(4);
    c.pane[2] = 20;  // shown elsewhere: leaves that pane
    DropPlan plan = DropPlanner::groupDrop(0, c);
    EXPECT_EQ(targets(plan), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(plan.emptyOld, std::vector<int>{20});
    EXPECT_TRUE(plan.requestAll);

    c.hidden[1] = true;
    c.disabled[3] = true;
    plan = DropPlanner::groupDrop(0, c);
    EXPECT_FALSE(plan.requestAll) << "a hidden channel is never requested";
    // Channel 1 is left out as hidden and channel 3 as disabled.
    EXPECT_EQ(plan.requestChannels, (std::vector<int>{0, 2}));
}

TEST(DropPlannerTest, SingleCameraDrops) {
    // Shown in pane 3, dropped on occupied pane 7: the two swap.
    DropPlanner::Cameras c = cameras(16);
    c.pane[5] = 3;
    // The last argument says whether the target pane is occupied. Camera 5 moves from pane 3 to 7,
    // and the camera that was in 7 goes to 3.
    DropPlan plan = DropPlanner::cameraDrop(7, 5, c, true);
    EXPECT_EQ(plan.emptyOld, std::vector<int>{3});
    EXPECT_EQ(plan.swapFromPane, 7);
    EXPECT_EQ(plan.swapToPane, 3);
    EXPECT_EQ(targets(plan), std::vector<int>{7});
    EXPECT_EQ(plan.requestChannels, std::vector<int>{5});

    // Shown nowhere, dropped on an occupied pane: that pane is emptied first
    // and its sound goes to the new camera.
    plan = DropPlanner::cameraDrop(7, 6, c, true);
    EXPECT_EQ(plan.emptyFirst, std::vector<int>{7});
    EXPECT_TRUE(plan.takeOverSound);
    EXPECT_EQ(plan.swapFromPane, -1);

    // A hidden camera is placed but not requested; a drop on its own pane does nothing.
    c.hidden[6] = true;
    plan = DropPlanner::cameraDrop(9, 6, c, false);
    EXPECT_EQ(targets(plan), std::vector<int>{9});
    EXPECT_TRUE(plan.requestChannels.empty());
    EXPECT_TRUE(DropPlanner::cameraDrop(3, 5, c, true).puts.empty());
    EXPECT_TRUE(DropPlanner::cameraDrop(98, 5, c, false).puts.empty());
    // Channels count from 0, so with 16 cameras channel 16 is one past the last.
    EXPECT_TRUE(DropPlanner::cameraDrop(2, 16, c, false).puts.empty());
}

}  // namespace
