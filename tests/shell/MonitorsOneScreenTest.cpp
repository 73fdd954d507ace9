// The monitor frames on a workstation with one screen (the offscreen
// platform's configuration screens-one.json): nothing to open, nothing asked.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "MonitorsTestSupport.h"

namespace {

class MonitorsOneScreenTest : public ::testing::Test, public MonitorsFixture {};

TEST_F(MonitorsOneScreenTest, EveryEntryIsDisabledAndNothingOpens) {
    ASSERT_EQ(QGuiApplication::screens().size(), 1) << "the test's screen configuration";
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    EXPECT_EQ(monitors.monitors().count(), 1);
    monitors.updateEnabling();
    for (int k = 2; k <= 10; ++k)
        EXPECT_FALSE(monitors.monitorAction(k)->isEnabled()) << k;
    EXPECT_FALSE(monitors.showAllAction()->isEnabled());
    EXPECT_FALSE(monitors.hideAllAction()->isEnabled());

    // Run anyway (a shortcut, a script): still nothing.
    monitors.showAll();
    monitors.toggleMonitor(2);
    EXPECT_TRUE(monitors.openFrames().empty());
    EXPECT_FALSE(main->multiMonitor());
    EXPECT_EQ(main->viewTable().views().size(), 1u) << "only the main window's live view";
}

TEST_F(MonitorsOneScreenTest, NewWindowsGoToTheMainWindowWithoutAsking) {
    auto main = makeFrame();
    MonitorsPart& monitors = part(*main);
    int asked = 0;
    monitors.selectDialog = [&](QWidget*, const QStringList&) {
        ++asked;
        return 1;
    };
    main->setMultiMonitor(true);  // left on from a workstation with more screens
    EXPECT_EQ(main->chooseMonitor(main.get()), 0);
    EXPECT_EQ(asked, 0);
    // And the main window's live view keeps its full-screen command.
    EXPECT_TRUE(fullEnabled(main->viewTable().view(0)));
}

TEST_F(MonitorsOneScreenTest, TheFlagOfTheLastExitOpensNothingAndIsWrittenOff) {
    settings.setMultiMonitor(true);
    auto main = makeFrame();
    main->startUp();
    EXPECT_TRUE(part(*main).openFrames().empty());
    closeFrame(*main);
    EXPECT_EQ(storedMultiMonitor(), 0);
}

}  // namespace
