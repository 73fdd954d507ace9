// Which items of a view's pane menu are offered.
#include <gtest/gtest.h>

#include "display/PaneMenuRules.h"

namespace {

using display::PaneMenuRules;

// Evaluates each row on its own and checks the five offers separately, so a failure names the row
// through SCOPED_TRACE and the offer by its field.
TEST(PaneMenuRules, ByViewAndSelectedPane) {
    struct Case {
        const char* what;
        PaneMenuRules::Facts facts;
        bool paneSubmenu, fullScreen, liveStart, liveStop, close;
    };
    // The facts are filled in by position, so a reordered Facts would silently change what the
    // rows mean. In these rows full screen is offered exactly where the second fact is -1, and
    // close exactly where the first is true. Starting live needs the fourth fact true with the
    // fifth and sixth false: the streaming row therefore offers stop, and the hidden camera
    // neither.
    const Case cases[] = {
        {"live view, empty pane", {false, -1, false, false, false, false}, true, true, false, false, false},
        {"live view, camera not requested", {false, -1, false, true, false, false}, true, true, true, false, false},
        {"live view, camera streaming", {false, -1, false, true, false, true}, true, true, false, true, false},
        {"live view, hidden camera", {false, -1, false, true, true, false}, true, true, false, false, false},
        {"live view, full screen", {false, -1, true, false, false, false}, false, true, false, false, false},
        {"live view of a monitor", {false, 0, false, true, false, false}, false, false, true, false, false},
        {"search view of the main window", {true, -1, false, false, false, false}, true, true, false, false, true},
        {"search view of a monitor", {true, 1, false, false, false, false}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PaneMenuRules r = PaneMenuRules::evaluate(c.facts);
        EXPECT_EQ(r.paneSubmenu, c.paneSubmenu);
        EXPECT_EQ(r.fullScreen, c.fullScreen);
        EXPECT_EQ(r.liveStart, c.liveStart);
        EXPECT_EQ(r.liveStop, c.liveStop);
        EXPECT_EQ(r.close, c.close);
    }
}

}  // namespace
