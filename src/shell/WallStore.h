#pragma once

#include <string>

#include "display/ViewLayoutFile.h"

class CVeyraPane;
class ConnectionController;
class ViewTable;

namespace model {
struct PaneOptions;
}

// The wall kept across starts. At exit the live view of the main window and
// that of each monitor frame save their grid, page and cameras (server name
// and channel per pane) as a layout file in the data folder, written whole
// and atomically: "wall-1.txt" for the main window (Monitor1), "wall-2.txt"
// to "wall-10.txt" for the frames of monitors 2 to 10. At the next start each
// file is loaded into that monitor's live view, and its cameras show as their
// servers connect. A monitor with a default pane layout file
// ("DefaultPaneLayoutFile-k") starts with that instead.
//
// User-interface thread.
class WallStore {
  public:
    WallStore(ViewTable& views, ConnectionController& controller, const model::PaneOptions& options,
              std::string dataDir);

    // Monitor k (0 the main window, k the frame of monitor k + 1).
    std::string path(int monitor) const;

    // At exit, before the cameras leave their panes.
    void saveAll() const;
    // At start, once the monitor frames are open and before any server
    // connects.
    void restoreAll() const;

    // What a live view's wall file holds: its layout, page and cameras.
    ViewLayoutFile::Content wallOf(CVeyraPane& view) const;

  private:
    ViewTable& views_;
    ConnectionController& controller_;
    const model::PaneOptions& options_;
    const std::string dataDir_;
};
