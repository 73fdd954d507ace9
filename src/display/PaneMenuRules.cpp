#include "display/PaneMenuRules.h"

namespace display {

PaneMenuRules PaneMenuRules::evaluate(const Facts& f) {
    PaneMenuRules r;
    const bool mainWindow = f.monitorIndex < 0;
    r.paneSubmenu = mainWindow && !f.fullScreen;
    r.fullScreen = mainWindow;
    // A channel the login user may not see is never requested.
    r.liveStart = f.loggedIn && !f.liveRequested && !f.hidden;
    r.liveStop = f.loggedIn && f.liveRequested;
    r.close = f.searchView;
    return r;
}

}  // namespace display
