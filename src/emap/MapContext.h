#pragma once

#include <vector>

#include "display/ViewContext.h"

class QMdiArea;
class QWidget;

// What the e-maps need from the program around them, beyond what a view
// needs: every server entry (the "Add Item" menu), the area their frames go
// into, the main window's active map frame and docks. The main window
// implements it; the e-maps never see the main window itself.
// User-interface thread.
class MapContext : public ViewContext {
  public:
    // Every server entry, in the list's order.
    virtual std::vector<model::ServerEntry*> serverEntries() = 0;
    // The area of the main window's video and map windows.
    virtual QMdiArea* mdiArea() const = 0;
    // Makes the map frame in `mapSlot` the active window of the view table.
    virtual void activateMapFrame(int mapSlot, int viewSlot = -1) = 0;
    // A dock's content (null before its first show) and showing it on top.
    virtual QWidget* dockContent(int id) const = 0;
    virtual void raiseDock(int id) = 0;
};
