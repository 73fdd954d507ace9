#pragma once

namespace display {

// Which items of a view's pane menu are offered, from what the view and its
// selected pane are.
struct PaneMenuRules {
    struct Facts {
        bool searchView = false;
        int monitorIndex = -1;     // -1: a view of the main window
        bool fullScreen = false;   // the main window is in full-screen mode
        bool loggedIn = false;     // the selected pane shows a camera of a logged-in recorder
        bool hidden = false;       // ... that the login user may not see
        bool liveRequested = false;  // ... whose live stream is requested
    };

    bool paneSubmenu = false;  // "Pane": the main window's pane commands
    bool fullScreen = false;   // "Full"
    bool liveStart = false;
    bool liveStop = false;
    bool close = false;  // "Close": a search view only (a live view's close is ignored)

    static PaneMenuRules evaluate(const Facts& facts);
};

}  // namespace display
