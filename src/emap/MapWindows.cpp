/*
 * Creates, activates and closes the map frames and keeps the view table, the MDI area, other
 * monitors and the map list pane in step with them. A new frame first gets a slot in the view
 * table, then a host window, and is then activated; closeFrame() undoes this in an order that
 * matters. Signals from the connection controller and the main window are passed on to the open
 * frames. The object is a child of the main window and is looked up there by name.
 */
#include "emap/MapWindows.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <algorithm>

#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "display/ViewTable.h"
#include "emap/CMapFrame.h"
#include "emap/CMapListPane.h"
#include "emap/CMapView.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "shell/DockIds.h"
#include "shell/ServerEntry.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

// Kept outside any namespace because the macro declares an external function, which has to be a
// global one.
static void initEmapResources() {
    Q_INIT_RESOURCE(emap);
}

namespace {

// The server entries of the connection controller, as the group file sees them.
class ControllerServers : public MapServers {
  public:
    explicit ControllerServers(ConnectionController& c) : c_(c) {}
    bool empty() const override { return c_.entries().empty(); }
    int idOf(const std::string& name) const override {
        const shell::ServerEntry* e = c_.entryByName(name);
        return e ? e->id() : -1;
    }
    std::string nameOf(int entryId) const override {
        const shell::ServerEntry* e = c_.entry(entryId);
        return e ? e->name() : std::string();
    }
    Limits limits(int entryId) const override {
        Limits l;
        const shell::ServerEntry* e = c_.entry(entryId);
        if (!e) return l;
        const protocol::ModelCounts counts = e->session().counts();
        if (!counts.known) return l;
        // A recorder may report more than an entry can hold; the smaller number counts.
        l.cameras = std::min(counts.cameras, shell::ServerEntry::kItems);
        l.alarmInputs = std::min(counts.alarmInputs, shell::ServerEntry::kItems);
        l.alarmOutputs = std::min(counts.alarmOutputs, shell::ServerEntry::kItems);
        return l;
    }

  private:
    ConnectionController& c_;
};

// Closing a map frame's window closes the frame (and frees its slot).
class SubWindowCloser : public QObject {
  public:
    SubWindowCloser(MapWindows& windows, CMapFrame* frame, QObject* parent)
        : QObject(parent), windows_(windows), frame_(frame) {}

  protected:
    // The close event is both ignored and swallowed, so the sub-window stays until the frame's own
    // close command has decided. The guarded pointer matters because closeFrame() deletes the
    // frame before the sub-window that owns this filter.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        if (frame_) frame_->closeCommand();
        return true;
    }

  private:
    MapWindows& windows_;
    QPointer<CMapFrame> frame_;
};

}  // namespace

MapWindows::MapWindows(CMainFrame& main)
    : QObject(&main),
      main_(main),
      servers_(std::make_unique<ControllerServers>(main.controller())) {
    // of() searches the main window's direct children for this name, so neither the name nor the
    // parent may change alone.
    setObjectName(QStringLiteral("mapWindows"));
    initEmapResources();

    mapAction_ = new QAction(ui::icon(QStringLiteral("map-frame")), QStringLiteral("Map"), this);
    mapAction_->setObjectName(QStringLiteral("NewMapFrame"));
    mapAction_->setStatusTip(QStringLiteral("Open a new map window"));
    mapAction_->setToolTip(QStringLiteral("New map window"));
    mapAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(mapAction_, &QAction::triggered, this, [this] { newMapFrame(); });
    if (QAction* fullScreen = main.action(QStringLiteral("FullScreen"))) {
        // The map entry goes directly before the full screen entry, in each menu that has one.
        for (QObject* o : fullScreen->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) menu->insertAction(fullScreen, mapAction_);
    }
    if (auto* tools = main.findChild<QToolBar*>(QStringLiteral("mainToolbar"))) {
        tools->addSeparator();
        tools->addAction(mapAction_);
    }
    // Attached to the window as well, so the shortcut does not depend on a menu or the toolbar
    // being there.
    main.addAction(mapAction_);

    main.setDockFactory(DockIds::kMap, [this] {
        auto* pane = new CMapListPane(*this);
        pane->showGroup(activeFrame());
        return pane;
    });

    connect(main.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // Qt reports null when no sub-window is active any more; the active map is kept then.
        if (!sub) return;
        if (auto* frame = qobject_cast<CMapFrame*>(sub->widget())) activate(frame);
    });

    ConnectionController& c = main.controller();
    // The id is ignored and all frames are refreshed; the parameter only lets the function fit the
    // signals. The alarm signals carry more arguments and are adapted below.
    auto repaint = [this](int) { forEachFrame([](CMapFrame& f) { f.refreshItemViews(); }); };
    connect(&c, &ConnectionController::entryStateChanged, this, repaint);
    connect(&c, &ConnectionController::entryConfigured, this, repaint);
    connect(&c, &ConnectionController::entryReleased, this, repaint);
    // A renamed server: names on the maps and in the video windows follow.
    connect(&c, &ConnectionController::entryChanged, this, repaint);
    connect(&c, &ConnectionController::alarmInputChanged, this,
            [repaint](int id, int, bool) { repaint(id); });
    connect(&c, &ConnectionController::alarmOutputChanged, this,
            [repaint](int id, int, bool) { repaint(id); });
    connect(&c, &ConnectionController::listReset, this,
            [this] { forEachFrame([](CMapFrame& f) { f.refreshItemViews(); }); });
    // A deleted server's items leave every map.
    connect(&c, &ConnectionController::entryRemoved, this,
            [this](int id) { forEachFrame([id](CMapFrame& f) { f.removeEntry(id); }); });
    connect(&main, &CMainFrame::soundChanged, this,
            [this] { forEachFrame([](CMapFrame& f) { f.updateSound(); }); });
    // The frames are closed on this signal, as closeFrame() still needs the view table, the dock
    // and the MDI area.
    connect(&main, &CMainFrame::closingViews, this, &MapWindows::closeAll);
}

MapWindows::~MapWindows() {
    // After closingViews there are no frames left, and the call then does not touch the main
    // window.
    closeAll();
}

MapWindows* MapWindows::of(const CMainFrame& main) {
    return main.findChild<MapWindows*>(QStringLiteral("mapWindows"), Qt::FindDirectChildrenOnly);
}

void MapWindows::forEachFrame(const std::function<void(CMapFrame&)>& fn) const {
    for (CMapFrame* f : frames())
        fn(*f);
}

// Returns a copy without the empty entries, so a caller may close frames while going through it,
// as closeAll() does.
std::vector<CMapFrame*> MapWindows::frames() const {
    std::vector<CMapFrame*> out;
    for (const auto& f : frames_)
        if (f) out.push_back(f);
    return out;
}

CMapFrame* MapWindows::activeFrame() const {
    return active_;
}

CMapListPane* MapWindows::listPane() const {
    return qobject_cast<CMapListPane*>(main_.dockContent(DockIds::kMap));
}

void MapWindows::showMapPane() {
    if (QDockWidget* d = main_.dock(DockIds::kMap)) {
        d->show();
        d->raise();
    }
}

CMapFrame* MapWindows::newMapFrame() {
    int monitor = 0;
    if (chooseMonitor) {
        monitor = chooseMonitor(&main_);
        // A negative number means no monitor was chosen; nothing has been created yet.
        if (monitor < 0) return nullptr;
    }
    auto* frame = new CMapFrame(*this);
    const int slot = main_.viewTable().addMapFrame(frame);
    // The view table has no free slot. The frame is not in frames_ yet, so deleting it is all the
    // clean-up needed.
    if (slot < 0) {
        delete frame;
        Prompt::current().inform(&main_, QStringLiteral("Any more can not create the map frame."));
        return nullptr;
    }
    // activate() below compares and passes on the slot, so it has to be set by then.
    frame->setSlot(slot);
    frames_.push_back(frame);
    // Without a host function, or when it refuses monitor 2, say, the frame goes into the main
    // window and its monitor becomes 0.
    if (monitor > 0 && hostInMonitor && hostInMonitor(monitor, frame))
        frame->setMonitor(monitor);
    else
        placeInMainWindow(frame);
    showMapPane();
    activate(frame);
    return frame;
}

void MapWindows::placeInMainWindow(CMapFrame* frame) {
    frame->setMonitor(0);
    QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(frame);
    // closeFrame() deletes the sub-window itself; Qt must not do so on close.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowIcon(ui::icon(QStringLiteral("map-frame")));
    sub->setWindowTitle(frame->title());
    sub->setAccessibleName(frame->title());
    sub->installEventFilter(new SubWindowCloser(*this, frame, sub));
    // With the sub-window as context, the connection ends when it is deleted.
    connect(frame, &CMapFrame::titleChanged, sub, [sub](const QString& title) {
        sub->setWindowTitle(title);
        sub->setAccessibleName(title);
    });
    // The new window is already counted, so 1 means it is alone in the area.
    if (main_.mdiArea()->subWindowList().size() == 1)
        sub->showMaximized();
    else
        sub->show();
}

void MapWindows::activate(CMapFrame* frame) {
    if (!frame) return;
    // Taken before active_ is overwritten, since the list pane is updated further down.
    const bool changed = active_ != frame;
    active_ = frame;
    if (main_.viewTable().activeMap != frame->slot()) {
        main_.activateMapFrame(frame->slot());
        if (frame->hasSoundingWindow()) main_.setSound(-1, true);
    }
    if (frame->monitor() == 0) {
        // setActiveSubWindow() comes back into activate() through subWindowActivated. The test for
        // the area's active sub-window keeps the two from calling each other endlessly.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget());
            sub && main_.mdiArea()->activeSubWindow() != sub)
            main_.mdiArea()->setActiveSubWindow(sub);
    }
    CMapListPane* list = listPane();
    if (list && (changed || list->owner() != frame)) list->showGroup(frame);
    // Applies to all frames, because the one that was active before is affected too.
    forEachFrame([](CMapFrame& f) { f.updateSound(); });
}

// A pane already showing this frame is only refreshed; one showing another frame switches if this
// is the active one. Changes in a background frame leave the pane alone.
void MapWindows::groupChanged(CMapFrame* frame) {
    CMapListPane* list = listPane();
    if (list && list->owner() == frame)
        list->refreshMapList();
    else if (list && frame == active_)
        list->showGroup(frame);
}

void MapWindows::groupSaved(CMapFrame* saver) {
    const std::string path = saver->group().path();
    // Other frames open on the same path reload; the saver already holds what was written.
    for (CMapFrame* f : frames())
        if (f != saver && f->group().path() == path) f->reloadAfterSave();
}

bool MapWindows::cameraShownElsewhere(int entryId, int channel) const {
    if (main_.viewTable().mapShowsCamera(entryId, channel)) return true;
    for (CVeyraPane* v : main_.viewTable().views()) {
        if (v->isSearchView()) continue;
        for (int i = 0; i < CVeyraPane::kPanes; ++i) {
            // Bindings count cameras from 1 and the caller counts from 0: channel 3 matches camera
            // 4. Search views were skipped above.
            const auto binding = v->pane(i)->binding();
            if (binding && binding->entryId == entryId && binding->camera == channel + 1)
                return true;
        }
    }
    return false;
}

void MapWindows::closeFrame(CMapFrame* frame) {
    if (!frame) return;
    auto it = std::find(frames_.begin(), frames_.end(), frame);
    // A frame that is no longer listed has been closed already, so a repeated call does nothing.
    if (it == frames_.end()) return;
    frames_.erase(it);
    // No live frame is routed to it from here on.
    main_.viewTable().removeMapFrame(frame->slot());
    frame->closeAllVideo(true);
    // Cleared before the list pane is updated, so the pane is given no frame instead of the one
    // about to be deleted.
    if (active_ == frame) active_ = nullptr;
    if (CMapListPane* list = listPane(); list && list->owner() == frame) list->showGroup(active_);
    if (frame->monitor() > 0 && removeFromMonitor) removeFromMonitor(frame->monitor(), frame);
    QWidget* host = frame->parentWidget();
    auto* sub = qobject_cast<QMdiSubWindow*>(host);
    if (sub) {
        // Takes the frame out of its sub-window, which would otherwise delete it as a child. A
        // frame on another monitor has no sub-window here, and deleting the null pointer below
        // does nothing.
        sub->setWidget(nullptr);
        main_.mdiArea()->removeSubWindow(sub);
    }
    delete frame;
    // Out of the area it has no parent: it goes now (closing also runs
    // where no event loop follows, as the main window ends).
    delete sub;
}

void MapWindows::closeAll() {
    // Goes through the copy from frames(), because closeFrame() erases from frames_. The clear
    // afterwards drops empty entries that the copy left out.
    for (CMapFrame* f : frames())
        closeFrame(f);
    frames_.clear();
}

void installEmap(CMainFrame& main) {
    // No pointer is kept: the main window, as parent, owns the object.
    new MapWindows(main);
}
