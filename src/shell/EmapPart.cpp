/*
 * Hooks the e-map windows into the main window when installEmap is called. One MapWindows object
 * is created over an adapter that answers its server lookups from the connection controller at
 * each call, with nothing cached. Its action goes into menus and the toolbar, its list pane is
 * offered as dock content, and signals from the controller, the MDI area and the main window are
 * routed to it. The controller's signals share one repaint, except that a removed entry has its
 * own slot.
 */
#include "shell/EmapPart.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <algorithm>
#include <memory>

#include "emap/CMapFrame.h"
#include "emap/CMapListPane.h"
#include "emap/MapServers.h"
#include "emap/MapWindows.h"
#include "model/DockIds.h"
#include "model/ServerEntry.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"

namespace {

// The server entries of the connection controller, as the group file sees them.
class ControllerServers : public MapServers {
  public:
    explicit ControllerServers(ConnectionController& c) : c_(c) {}
    bool empty() const override { return c_.entries().empty(); }
    int idOf(const std::string& name) const override {
        const model::ServerEntry* e = c_.entryByName(name);
        return e ? e->id() : -1;
    }
    std::string nameOf(int entryId) const override {
        const model::ServerEntry* e = c_.entry(entryId);
        return e ? e->name() : std::string();
    }
    // An unknown id, or a session whose counts are not known, yields a default-constructed Limits.
    // Otherwise each count is capped at ServerEntry::kItems, so a larger reported number never
    // gets through.
    Limits limits(int entryId) const override {
        Limits l;
        const model::ServerEntry* e = c_.entry(entryId);
        if (!e) return l;
        const protocol::ModelCounts counts = e->session().counts();
        if (!counts.known) return l;
        l.cameras = std::min(counts.cameras, model::ServerEntry::kItems);
        l.alarmInputs = std::min(counts.alarmInputs, model::ServerEntry::kItems);
        l.alarmOutputs = std::min(counts.alarmOutputs, model::ServerEntry::kItems);
        return l;
    }

  private:
    ConnectionController& c_;
};

}  // namespace

void installEmap(CMainFrame& main) {
    auto* maps =
        new MapWindows(main, std::make_unique<ControllerServers>(main.controller()), &main);

    QAction* mapAction = maps->mapAction();
    if (QAction* fullScreen = main.action(QStringLiteral("FullScreen"))) {
        // The menus are found through the Full Screen action itself: the cast skips toolbars and
        // other associated objects, and insertAction puts the map action just before it.
        for (QObject* o : fullScreen->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) menu->insertAction(fullScreen, mapAction);
    }
    if (auto* tools = main.findChild<QToolBar*>(QStringLiteral("mainToolbar"))) {
        tools->addSeparator();
        tools->addAction(mapAction);
    }
    main.addAction(mapAction);
    main.setDockFactory(DockIds::kMap, [maps] { return maps->makeListPane(); });

    QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, maps,
                     &MapWindows::subWindowActivated);
    ConnectionController& c = main.controller();
    // Taking no arguments, the lambda fits signals with different parameter lists. Passing maps as
    // the context drops these connections when maps is destroyed, so the captured pointer is not
    // used afterwards.
    auto repaint = [maps] { maps->refreshItemViews(); };
    QObject::connect(&c, &ConnectionController::entryStateChanged, maps, repaint);
    QObject::connect(&c, &ConnectionController::entryConfigured, maps, repaint);
    QObject::connect(&c, &ConnectionController::entryReleased, maps, repaint);
    // A renamed server: names on the maps and in the video windows follow.
    QObject::connect(&c, &ConnectionController::entryChanged, maps, repaint);
    QObject::connect(&c, &ConnectionController::alarmInputChanged, maps, repaint);
    QObject::connect(&c, &ConnectionController::alarmOutputChanged, maps, repaint);
    QObject::connect(&c, &ConnectionController::listReset, maps, repaint);
    QObject::connect(&c, &ConnectionController::entryRemoved, maps, &MapWindows::removeEntry);
    QObject::connect(&main, &CMainFrame::soundChanged, maps, &MapWindows::updateSound);
    QObject::connect(&main, &CMainFrame::optionsApplied, maps, &MapWindows::applyOptions);
    QObject::connect(&main, &CMainFrame::closingViews, maps, &MapWindows::closeAll);
}
