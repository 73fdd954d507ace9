// The exit against the recorder simulator: every recorder with an open search
// view is told the search stops before its connections end.
#include "PartsFixture.h"
#include "display/CVeyraPane.h"
#include "shell/ServerCommands.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

constexpr int kSearchStop = 49;

class ShutdownTest : public PartsFixture {};

TEST_F(ShutdownTest, TheExitStopsTheSearchOfEveryOpenSearchView) {
    openRecorders({{"Lobby", {}}, {"Gate", {}}});
    connect("Lobby");
    connect("Gate");
    for (const char* name : {"Lobby", "Gate"}) {
        select(name);
        main().serverCommands().searchAction()->trigger();
    }
    int searchViews = 0;
    for (CVeyraPane* v : main().viewTable().views()) searchViews += v->isSearchView();
    ASSERT_EQ(searchViews, 2);
    ASSERT_EQ(e2e::commandRequests(sim("Lobby"), kSearchStop), 0);

    main().setAskOnExit(false);
    main().close();
    ASSERT_TRUE(waitUntil([&] { return !main().isVisible(); }, 15s));
    for (const char* name : {"Lobby", "Gate"})
        EXPECT_TRUE(waitUntil([&] { return e2e::commandRequests(sim(name), kSearchStop) == 1; }, 5s)) << name;
}

}  // namespace
