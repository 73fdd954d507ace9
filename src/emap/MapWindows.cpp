/*
 * Opens, activates and closes the map frames and keeps the view table, the map list and the sound
 * state in step with them. A new frame first takes a slot in the view table, is then hosted by a
 * monitor frame or a sub-window of the main area, and is activated last. Frames are held by
 * `QPointer`, so one destroyed elsewhere reads as null, and loops run over the copy that
 * `frames()` returns. Calls from code and sub-window activations both end in `activate()`.
 */
#include "emap/MapWindows.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "display/ViewTable.h"
#include "emap/CMapFrame.h"
#include "emap/CMapListPane.h"
#include "emap/CMapView.h"
#include "emap/MapContext.h"
#include "model/DockIds.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

// Kept outside any namespace because `Q_INIT_RESOURCE` declares a global function. The explicit
// call matters when the resources come from a static library, where the linker may otherwise drop
// them.
static void initEmapResources() {
    Q_INIT_RESOURCE(emap);
}

namespace {

// Closing a map frame's window closes the frame (and frees its slot).
class SubWindowCloser : public QObject {
  public:
    SubWindowCloser(MapWindows& windows, CMapFrame* frame, QObject* parent)
        : QObject(parent), windows_(windows), frame_(frame) {}

  protected:
    // The close event is ignored and swallowed, so the sub-window stays until the frame's own
    // close command decides.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        if (frame_) frame_->closeCommand();
        return true;
    }

  private:
    MapWindows& windows_;
    // Becomes null when the frame is deleted before its sub-window; a close event then does
    // nothing.
    QPointer<CMapFrame> frame_;
};

}  // namespace

MapWindows::MapWindows(MapContext& context, std::unique_ptr<MapServers> servers, QObject* parent)
    : QObject(parent), context_(context), servers_(std::move(servers)) {
    // `of()` finds this object by exactly this name.
    setObjectName(QStringLiteral("mapWindows"));
    initEmapResources();

    mapAction_ = new QAction(ui::icon(QStringLiteral("map-frame")), QStringLiteral("Map"), this);
    mapAction_->setObjectName(QStringLiteral("NewMapFrame"));
    mapAction_->setStatusTip(QStringLiteral("Open a new map window"));
    mapAction_->setToolTip(QStringLiteral("New map window"));
    mapAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(mapAction_, &QAction::triggered, this, [this] { newMapFrame(); });
}

// Closing remaining frames reaches into the view table and the area, so the context must still be
// usable here.
MapWindows::~MapWindows() {
    closeAll();
}

MapWindows* MapWindows::of(const QObject& mainWindow) {
    return mainWindow.findChild<MapWindows*>(QStringLiteral("mapWindows"),
                                             Qt::FindDirectChildrenOnly);
}

void MapWindows::refreshItemViews() {
    forEachFrame([](CMapFrame& f) { f.refreshItemViews(); });
}

void MapWindows::removeEntry(int entryId) {
    forEachFrame([entryId](CMapFrame& f) { f.removeEntry(entryId); });
}

void MapWindows::updateSound() {
    forEachFrame([](CMapFrame& f) { f.updateSound(); });
}

void MapWindows::applyOptions() {
    forEachFrame([](CMapFrame& f) { f.applyCameraNameColor(); });
}

void MapWindows::subWindowActivated(QMdiSubWindow* sub) {
    // Qt reports null when no sub-window is active; the last map frame then stays the active one,
    // as it does when a window without a map frame is activated.
    if (!sub) return;
    if (auto* frame = qobject_cast<CMapFrame*>(sub->widget())) activate(frame);
}

// Runs over a copy, so `fn` may close the frame it is given. The copy holds plain pointers: `fn`
// must not delete a frame still to come.
void MapWindows::forEachFrame(const std::function<void(CMapFrame&)>& fn) const {
    for (CMapFrame* f : frames())
        fn(*f);
}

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
    return qobject_cast<CMapListPane*>(context_.dockContent(DockIds::kMap));
}

// The pane is returned without a parent, so the caller takes it over. Its group is null while no
// frame is active.
CMapListPane* MapWindows::makeListPane() {
    auto* pane = new CMapListPane(*this);
    pane->showGroup(activeFrame());
    return pane;
}

void MapWindows::showMapPane() { context_.raiseDock(DockIds::kMap); }

CMapFrame* MapWindows::newMapFrame() {
    int monitor = 0;
    if (chooseMonitor) {
        monitor = chooseMonitor(context_.mdiArea()->window());
        if (monitor < 0) return nullptr;
    }
    auto* frame = new CMapFrame(*this);
    // The table needs the frame's pointer, so the frame is made first and deleted again, still
    // without a host, when no slot is left.
    const int slot = context_.viewTable().addMapFrame(frame);
    if (slot < 0) {
        delete frame;
        Prompt::current().inform(context_.mdiArea()->window(), QStringLiteral("Any more can not create the map frame."));
        return nullptr;
    }
    // Slot and list entry come before placing: showing a sub-window can activate it, and
    // `activate()` reads the slot.
    frame->setSlot(slot);
    frames_.push_back(frame);
    // A refused monitor falls back to the main window: with choice 2 and `hostInMonitor` returning
    // false, the frame ends up with monitor 0.
    if (monitor > 0 && hostInMonitor && hostInMonitor(monitor, frame))
        frame->setMonitor(monitor);
    else
        placeInMainWindow(frame);
    // Raised first, so that a pane made by this show exists when `activate()` hands it the frame.
    showMapPane();
    activate(frame);
    return frame;
}

void MapWindows::placeInMainWindow(CMapFrame* frame) {
    frame->setMonitor(0);
    QMdiSubWindow* sub = context_.mdiArea()->addSubWindow(frame);
    // `closeFrame()` deletes the sub-window itself; it must not also go on its own when closed.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowIcon(ui::icon(QStringLiteral("map-frame")));
    sub->setWindowTitle(frame->title());
    sub->setAccessibleName(frame->title());
    sub->installEventFilter(new SubWindowCloser(*this, frame, sub));
    // With `sub` as the context object the connection ends with the sub-window, even if the frame
    // lives on.
    connect(frame, &CMapFrame::titleChanged, sub, [sub](const QString& title) {
        sub->setWindowTitle(title);
        sub->setAccessibleName(title);
    });
    // The count includes the window just added, so 1 means that the area was empty.
    if (context_.mdiArea()->subWindowList().size() == 1)
        sub->showMaximized();
    else
        sub->show();
}

void MapWindows::activate(CMapFrame* frame) {
    if (!frame) return;
    const bool changed = active_ != frame;
    // Set before the calls below, because activating the sub-window can lead back here through
    // `subWindowActivated()`; the nested call then finds the frame already active.
    active_ = frame;
    if (context_.viewTable().activeMap != frame->slot()) {
        context_.activateMapFrame(frame->slot());
        if (frame->hasSoundingWindow()) context_.setSound(-1, true);
    }
    if (frame->monitor() == 0) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget());
            sub && context_.mdiArea()->activeSubWindow() != sub)
            context_.mdiArea()->setActiveSubWindow(sub);
    }
    CMapListPane* list = listPane();
    // Activating the same frame again leaves the list alone unless it shows another frame's group.
    if (list && (changed || list->owner() != frame)) list->showGroup(frame);
    forEachFrame([](CMapFrame& f) { f.updateSound(); });
}

// A list already showing this frame is only refreshed; one showing another frame switches over if
// this frame is the active one. Changes in other frames leave it alone.
void MapWindows::groupChanged(CMapFrame* frame) {
    CMapListPane* list = listPane();
    if (list && list->owner() == frame)
        list->refreshMapList();
    else if (list && frame == active_)
        list->showGroup(frame);
}

void MapWindows::groupSaved(CMapFrame* saver) {
    const std::string path = saver->group().path();
    for (CMapFrame* f : frames())
        if (f != saver && f->group().path() == path) f->reloadAfterSave();
}

bool MapWindows::cameraShownElsewhere(int entryId, int channel) const {
    if (context_.viewTable().mapShowsCamera(entryId, channel)) return true;
    for (CVeyraPane* v : context_.viewTable().views()) {
        if (v->isSearchView()) continue;
        for (int i = 0; i < CVeyraPane::kPanes; ++i) {
            // Bindings count cameras from 1, channels from 0: channel 3 matches camera 4.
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
    // Null, unknown and already closed frames end here, before the pointer is followed.
    if (it == frames_.end()) return;
    frames_.erase(it);
    // No live frame is routed to it from here on.
    context_.viewTable().removeMapFrame(frame->slot());
    frame->closeAllVideo(true);
    // Cleared before the list is updated, so the list gets null instead of the frame about to be
    // deleted.
    if (active_ == frame) active_ = nullptr;
    if (CMapListPane* list = listPane(); list && list->owner() == frame) list->showGroup(active_);
    if (frame->monitor() > 0 && removeFromMonitor) removeFromMonitor(frame->monitor(), frame);
    QWidget* host = frame->parentWidget();
    auto* sub = qobject_cast<QMdiSubWindow*>(host);
    if (sub) {
        sub->setWidget(nullptr);
        context_.mdiArea()->removeSubWindow(sub);
    }
    // The frame goes before its sub-window, which would delete it as a child if it still were one.
    // `sub` is null for a frame hosted elsewhere, and deleting null does nothing.
    delete frame;
    // Out of the area it has no parent: it goes now (closing also runs
    // where no event loop follows, as the main window ends).
    delete sub;
}

void MapWindows::closeAll() {
    // `closeFrame()` erases from `frames_`, so the loop needs the copy.
    for (CMapFrame* f : frames())
        closeFrame(f);
    frames_.clear();
}
