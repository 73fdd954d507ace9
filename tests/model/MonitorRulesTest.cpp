// The rules of the monitor frames without windows: which entries of the
// MultiMonitor submenu are enabled, what "Show All" opens, the Select Monitor
// list and its positions, and the tab order of a frame.
#include <gtest/gtest.h>

#include "model/MonitorRules.h"

namespace {

using model::MonitorRules;
using model::MonitorTabs;
using Kind = MonitorTabs::Kind;

MonitorRules::OpenFrames openOnly(std::initializer_list<int> indexes) {
    MonitorRules::OpenFrames open{};
    for (int i : indexes)
        open[static_cast<size_t>(i)] = true;
    return open;
}

TEST(MonitorRulesTest, MonitorEntryEnabling) {
    struct Case {
        int k, count;
        bool open, enabled;
    };
    const Case cases[] =
        {
            {2, 1, false, false},  // one monitor: nothing to open
            {2, 0, false, false},  // no monitor reported
            {2, 2, false, true},    {3, 2, false, false},  {3, 3, false, true},
            {4, 3, false, false},   {10, 10, false, true}, {10, 12, false, true},
            {3, 2, true, true},      // its screen went: the open frame can still be closed
            {1, 3, false, false},    // monitor 1 is the main window's
            {11, 12, false, false},  // beyond monitor 10
        };
    for (const Case& c : cases)
        EXPECT_EQ(MonitorRules::monitorEnabled(c.k, c.count, c.open), c.enabled)
            << "monitor " << c.k << " of " << c.count << (c.open ? " (open)" : "");
    EXPECT_FALSE(MonitorRules::allEnabled(1));
    EXPECT_TRUE(MonitorRules::allEnabled(2));
}

TEST(MonitorRulesTest, ShowAllOpensTheSecondaryMonitorsWithoutAFrameUpToMonitorTen) {
    EXPECT_EQ(MonitorRules::showAllTargets(1, openOnly({})), std::vector<int>{});
    EXPECT_EQ(MonitorRules::showAllTargets(3, openOnly({})), (std::vector<int>{0, 1}));
    EXPECT_EQ(MonitorRules::showAllTargets(4, openOnly({1})), (std::vector<int>{0, 2}));
    EXPECT_EQ(MonitorRules::showAllTargets(14, openOnly({})),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}))
        << "at most monitor 10";
}

TEST(MonitorRulesTest, SelectListNamesTheOpenFramesInMonitorOrder) {
    EXPECT_EQ(MonitorRules::caption(0), "Monitor[2]");
    EXPECT_EQ(MonitorRules::caption(8), "Monitor[10]");
    // Only monitor 3's frame open: it is listed second, at position 1.
    const auto open = openOnly({1});
    EXPECT_EQ(MonitorRules::selectList(open),
              (std::vector<std::string>{"Monitor[1]", "Monitor[3]"}));
    EXPECT_EQ(MonitorRules::frameAtPosition(1, open), 1);
    EXPECT_EQ(MonitorRules::frameAtPosition(0, open), -1) << "the main window";
    EXPECT_EQ(MonitorRules::frameAtPosition(2, open), -1);
    EXPECT_EQ(MonitorRules::positionOfFrame(1, open), 1);
    EXPECT_EQ(MonitorRules::positionOfFrame(0, open), 0) << "not open";

    const auto three = openOnly({0, 4, 8});
    EXPECT_EQ(MonitorRules::selectList(three),
              (std::vector<std::string>{"Monitor[1]", "Monitor[2]", "Monitor[6]", "Monitor[10]"}));
    for (int position = 1; position <= 3; ++position)
        EXPECT_EQ(
            MonitorRules::positionOfFrame(MonitorRules::frameAtPosition(position, three), three),
            position);
}

TEST(MonitorTabsTest, RemovingATabRenumbersTheTabsAfterIt) {
    MonitorTabs tabs;
    EXPECT_EQ(tabs.add(Kind::kLive, 4), 0);
    EXPECT_EQ(tabs.add(Kind::kMap, 4), 1) << "a map slot may have a view slot's number";
    EXPECT_EQ(tabs.add(Kind::kSearch, 7), 2);
    EXPECT_EQ(tabs.add(Kind::kMap, 0), 3);
    EXPECT_EQ(tabs.viewSlots(), (std::vector<int>{4, 7}));
    EXPECT_EQ(tabs.mapSlots(), (std::vector<int>{4, 0}));

    EXPECT_EQ(tabs.remove(Kind::kMap, 4), 1);
    EXPECT_EQ(tabs.indexOf(Kind::kLive, 4), 0) << "before it: unchanged";
    EXPECT_EQ(tabs.indexOf(Kind::kSearch, 7), 1);
    EXPECT_EQ(tabs.indexOf(Kind::kMap, 0), 2);
    EXPECT_EQ(tabs.mapSlots(), std::vector<int>{0});
    EXPECT_EQ(tabs.remove(Kind::kMap, 4), -1) << "already gone";
    EXPECT_EQ(tabs.size(), 3);
}

}  // namespace
