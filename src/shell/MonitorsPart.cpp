/*
 * Opens and closes one frame window per secondary monitor and gives the main window and the map
 * windows callbacks for placing their windows in them. Menu commands, the frames' own signals and
 * screen changes lead to openFrame and closeFrame, which keep frames_, screenOf_, the view table
 * and the controller in step. openFrame registers a frame before it creates the view to go in it;
 * closeFrame closes the contents first and deletes the frame last. The multi-monitor flag goes on
 * with openFrame and off by user commands or a failed open that leaves no frame, so it outlasts a
 * shutdown or a lost screen.
 */
#include "shell/MonitorsPart.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <mutex>

#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "emap/CMapFrame.h"
#include "emap/MapWindows.h"
#include "shell/CMainFrame.h"
#include "shell/CMultiMonitorDlg.h"
#include "shell/CSelectMonDlg.h"

namespace {

using Rules = model::MonitorRules;
using Kind = model::MonitorTabs::Kind;

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

// Matches the menu's exact text, mnemonic included, so the View menu has to exist under that text
// before this part is made.
QMenu* viewMenu(CMainFrame& main) {
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&View")) return a->menu();
    return nullptr;
}

}  // namespace

MonitorsPart::MonitorsPart(CMainFrame& main) : QObject(&main), main_(main), monitors_(this) {
    // MonitorsPart::of() finds the part by this name.
    setObjectName(QStringLiteral("monitorsPart"));
    selectDialog = [](QWidget* parent, const QStringList& entries) {
        return CSelectMonDlg::choose(parent, entries);
    };

    QMenu* view = viewMenu(main);
    // Without a View menu the submenu still exists, as a child of the main window, but is not
    // added to any menu.
    menu_ = new QMenu(QStringLiteral("MultiMonitor"), view ? static_cast<QWidget*>(view) : &main);
    menu_->setObjectName(QStringLiteral("MultiMonitorMenu"));
    menu_->setAccessibleName(QStringLiteral("MultiMonitor"));
    // Three numberings meet in this class: menu number k, frame index k - 2 and monitor index k -
    // 1. "Monitor 3" is frames_[1] and covers monitor 2 of monitors_, where monitor 0 is the main
    // window's.
    for (int k = 2; k <= Rules::kMaxMonitors; ++k) {
        QAction* a = menu_->addAction(QStringLiteral("Monitor %1").arg(k));
        a->setObjectName(QStringLiteral("Monitor%1").arg(k));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, k] { toggleMonitor(k); });
        monitorActions_[static_cast<size_t>(k - 2)] = a;
    }
    menu_->addSeparator();
    showAll_ = menu_->addAction(QStringLiteral("Show All"));
    showAll_->setObjectName(QStringLiteral("MonitorShowAll"));
    connect(showAll_, &QAction::triggered, this, &MonitorsPart::showAll);
    hideAll_ = menu_->addAction(QStringLiteral("Hide All"));
    hideAll_->setObjectName(QStringLiteral("MonitorHideAll"));
    connect(hideAll_, &QAction::triggered, this, &MonitorsPart::hideAll);
    connect(menu_, &QMenu::aboutToShow, this, &MonitorsPart::updateEnabling);
    if (view) {
        view->addSeparator();
        view->addMenu(menu_);
    }

    connect(&monitors_, &CMonitorManager::monitorsChanged, this, &MonitorsPart::monitorsChanged);

    main.multiMonitorCommand = [this] { showAll(); };
    main.chooseMonitor = [this](QWidget* parent) { return chooseMonitor(parent); };
    main.hostView = [this](int position, CVeyraPane* v, const QString& title) {
        return hostView(position, v, title);
    };
    main.unhostView = [this](CVeyraPane* v) { unhostView(v); };
    // The map callbacks are set only if the map windows can be found at this moment; nothing here
    // tries again later.
    if (MapWindows* maps = MapWindows::of(main)) {
        maps->chooseMonitor = [this](QWidget* parent) { return chooseMonitor(parent); };
        maps->hostInMonitor = [this](int position, CMapFrame* f) {
            // A position counts places in the Select Monitor list, not monitors, so it means
            // something only together with the frames open now. A negative index means no frame
            // stands there, and false tells the caller that the map was not taken.
            const int i = Rules::frameAtPosition(position, openMask());
            if (i < 0 || !f) return false;
            CMultiMonitorDlg* dlg = frames_[static_cast<size_t>(i)];
            dlg->addTab(f, f->title(), Kind::kMap, f->slot());
            // With dlg as context the connection ends when either the map or the frame is
            // destroyed, so the lambda cannot meet a dead pointer.
            connect(f, &CMapFrame::titleChanged, dlg,
                    [dlg, f](const QString& title) { dlg->setTabCaption(f, title); });
            dlg->tabWidget()->setCurrentWidget(f);
            return true;
        };
        // The frame may be listed at another place by now: found wherever it is.
        maps->removeFromMonitor = [this](int, CMapFrame* f) { unhostView(f); };
    }
    // Shutdown: the frames close with the views (the flag stays as it was:
    // it was written before).
    connect(&main, &CMainFrame::closingViews, this, [this] {
        shuttingDown_ = true;
        for (int i = 0; i < Rules::kFrames; ++i)
            closeFrame(i);
        shuttingDown_ = false;
    });
    updateEnabling();
}

MonitorsPart::~MonitorsPart() {
    main_.multiMonitorCommand = nullptr;
    main_.chooseMonitor = nullptr;
    main_.hostView = nullptr;
    main_.unhostView = nullptr;
}

MonitorsPart* MonitorsPart::of(const CMainFrame& main) {
    return main.findChild<MonitorsPart*>(QStringLiteral("monitorsPart"),
                                         Qt::FindDirectChildrenOnly);
}

QAction* MonitorsPart::monitorAction(int k) const {
    if (k < 2 || k > Rules::kMaxMonitors) return nullptr;
    return monitorActions_[static_cast<size_t>(k - 2)];
}

CMultiMonitorDlg* MonitorsPart::frame(int monitorIndex) const {
    if (monitorIndex < 0 || monitorIndex >= Rules::kFrames) return nullptr;
    return frames_[static_cast<size_t>(monitorIndex)];
}

std::vector<CMultiMonitorDlg*> MonitorsPart::openFrames() const {
    std::vector<CMultiMonitorDlg*> out;
    for (CMultiMonitorDlg* f : frames_)
        if (f) out.push_back(f);
    return out;
}

model::MonitorRules::OpenFrames MonitorsPart::openMask() const {
    Rules::OpenFrames open{};
    for (int i = 0; i < Rules::kFrames; ++i)
        open[static_cast<size_t>(i)] = frames_[static_cast<size_t>(i)] != nullptr;
    return open;
}

void MonitorsPart::updateEnabling() {
    const int count = monitors_.count();
    for (int k = 2; k <= Rules::kMaxMonitors; ++k) {
        QAction* a = monitorActions_[static_cast<size_t>(k - 2)];
        const bool open = frames_[static_cast<size_t>(k - 2)] != nullptr;
        a->setEnabled(Rules::monitorEnabled(k, count, open));
        a->setChecked(open);
    }
    showAll_->setEnabled(Rules::allEnabled(count));
    hideAll_->setEnabled(Rules::allEnabled(count));
}

// ---------------------------------------------------------------- opening

void MonitorsPart::toggleMonitor(int k) {
    const int i = k - 2;
    if (i < 0 || i >= Rules::kFrames) return;
    // Tested before the monitor count, so an open frame can be closed however many monitors are
    // left.
    if (frames_[static_cast<size_t>(i)]) {
        closeFrame(i);
        if (openFrames().empty()) main_.setMultiMonitor(false);
        return;
    }
    // A checkable action has already flipped its mark when triggered arrives; updateEnabling sets
    // it back to the real state.
    if (monitors_.count() < k) {
        updateEnabling();
        return;
    }
    keepMainOnMonitorZero();
    openFrame(i);
}

void MonitorsPart::showAll() {
    if (monitors_.count() < 2) return;
    keepMainOnMonitorZero();
    // The targets are worked out once, from the frames open before the loop starts.
    for (int i : Rules::showAllTargets(monitors_.count(), openMask()))
        openFrame(i);
}

void MonitorsPart::hideAll() {
    for (int i = 0; i < Rules::kFrames; ++i)
        closeFrame(i);
    // Cleared even if no frame was open, unlike the other closing paths, which first check that
    // none is left.
    main_.setMultiMonitor(false);
}

// Moves the main window only when it lies wholly off monitor 0, where a maximized frame on another
// monitor could cover it; the slightest overlap leaves it alone. The size is cut to the monitor: a
// 2560x900 window going to a 1920x1080 monitor becomes 1920x900 at its top left corner.
void MonitorsPart::keepMainOnMonitorZero() {
    QRect first;
    if (!monitors_.rect(0, &first)) return;
    if (main_.frameGeometry().intersects(first)) return;
    const bool maximized = main_.isMaximized();
    // Restored first, so that size() below gives the normal size and the new geometry takes
    // effect; it is maximized again once it is on its new monitor.
    if (maximized) main_.showNormal();
    if (QScreen* s = screenNamed(monitors_.monitor(0)->name))
        if (QWindow* handle = main_.windowHandle()) handle->setScreen(s);
    const QSize size = main_.size().boundedTo(first.size());
    main_.setGeometry(QRect(first.topLeft(), size));
    if (maximized) main_.showMaximized();
}

// Returns false with nothing changed if the index is out of range, the frame is already open or
// the monitor has no rectangle. A failure further down is rolled back through closeFrame.
bool MonitorsPart::openFrame(int i) {
    QRect rect;
    if (i < 0 || i >= Rules::kFrames || frames_[static_cast<size_t>(i)] ||
        !monitors_.rect(i + 1, &rect))
        return false;
    main_.setMultiMonitor(true);
    auto* dlg = new CMultiMonitorDlg(i, &main_);
    // From here on openMask() counts this frame; the position computed below and the lookup in
    // hostView both depend on that.
    frames_[static_cast<size_t>(i)] = dlg;
    // Kept by name because a monitor's index can shift when screens come and go; monitorsChanged
    // finds the screen again with it.
    screenOf_[static_cast<size_t>(i)] = monitors_.monitor(i + 1)->name;
    main_.viewTable().setMonitorFrame(i, dlg);
    // Closing the window comes back here once its own event has ended.
    // The user closed the last frame: no frames at the next start either.
    connect(
        dlg, &CMultiMonitorDlg::closeRequested, this,
        [this](int index) {
            // Since the call is queued, the frame may have been closed by another way in the
            // meantime.
            if (!frame(index)) return;
            closeFrame(index);
            if (openFrames().empty()) main_.setMultiMonitor(false);
        },
        Qt::QueuedConnection);
    connect(dlg, &CMultiMonitorDlg::tabActivated, this, [this](QWidget* w, Kind kind, int slot) {
        tabActivated(w, static_cast<int>(kind), slot);
    });
    connect(dlg, &CMultiMonitorDlg::tabCloseRequested, this,
            [this](QWidget* w, Kind kind, int slot) {
                tabCloseRequested(w, static_cast<int>(kind), slot);
            });
    dlg->placeOn(rect, screenNamed(screenOf_[static_cast<size_t>(i)]));

    // Its live view, in the first free view slot.
    const int position = Rules::positionOfFrame(i, openMask());
    CVeyraPane* v = main_.createView(static_cast<int>(CVeyraPane::Kind::kLive),
                                     dlg->caption() + QStringLiteral(" Live"), position);
    // hostView writes the frame's index into each view it takes, so any other value shows that the
    // view did not end up in this frame.
    if (v && v->monitorIndex() != i) {  // not hosted: it has no place here
        main_.closeView(v->slot());
        v = nullptr;
    }
    // A frame does not stay open without its live view. The flag set above is taken back only if
    // no other frame is open.
    if (!v) {
        closeFrame(i);
        if (openFrames().empty()) main_.setMultiMonitor(false);
        return false;
    }
    dlg->showMaximized();
    // The default pane layout of this monitor (options "DefaultPaneLayoutFile-k"
    // with k = monitor number - 1) is its view's, also when servers connect.
    main_.controller().setMonitorView(i + 1, v->slot());
    // The list is indexed by monitor, not by frame: frame 0, "Monitor 2", reads entry 1. An empty
    // entry loads nothing.
    const std::string& layout = main_.options().defaultPaneLayoutFile[static_cast<size_t>(i + 1)];
    if (!layout.empty()) v->cameras().loadLayoutFile(QString::fromStdString(layout), nullptr);
    updateEnabling();
    return true;
}

// False means that no open frame stands at that position or there is no view; the view is then
// left untouched.
bool MonitorsPart::hostView(int position, CVeyraPane* v, const QString& title) {
    const int i = Rules::frameAtPosition(position, openMask());
    if (i < 0 || !v) return false;
    CMultiMonitorDlg* dlg = frames_[static_cast<size_t>(i)];
    v->setMonitorIndex(i);
    dlg->addTab(v, title, v->isSearchView() ? Kind::kSearch : Kind::kLive, v->slot());
    dlg->tabWidget()->setCurrentWidget(v);
    return true;
}

// Asks each open frame in turn, since positions shift as frames open and close; removeTab gives a
// negative index where the window is not a tab. Taking a plain QWidget lets it serve both views
// and maps.
void MonitorsPart::unhostView(QWidget* window) {
    for (CMultiMonitorDlg* dlg : frames_)
        if (dlg && dlg->removeTab(window) >= 0) return;
}

// ---------------------------------------------------------------- tabs

void MonitorsPart::tabActivated(QWidget* window, int kind, int slot) {
    // A frame that closes hands its tabs on one by one: none becomes active.
    if (shuttingDown_ || closingFrame_ || !window) return;
    if (kind == static_cast<int>(Kind::kMap)) {
        MapWindows* maps = MapWindows::of(main_);
        if (auto* f = qobject_cast<CMapFrame*>(window); f && maps) {
            maps->activate(f);
            f->showMapProperties();
        }
        return;
    }
    // The slot is looked up again and compared with the window, so a view that has since taken
    // over the same slot is not selected by mistake.
    if (CVeyraPane* v = main_.viewTable().view(slot); v && v == window) v->selectPane(0);
}

void MonitorsPart::tabCloseRequested(QWidget* window, int kind, int slot) {
    if (kind == static_cast<int>(Kind::kMap)) {
        MapWindows* maps = MapWindows::of(main_);
        // The map windows do the closing, so their own records are kept up; the tab is not removed
        // here.
        if (auto* f = qobject_cast<CMapFrame*>(window); f && maps) maps->closeFrame(f);
        return;
    }
    CVeyraPane* v = main_.viewTable().view(slot);
    // A live view goes with its frame only.
    if (v && v == window && v->isSearchView()) emit v->closeRequested(slot);
}

// ---------------------------------------------------------------- closing

void MonitorsPart::closeFrame(int i) {
    CMultiMonitorDlg* dlg = frame(i);
    if (!dlg) return;
    // The old value is restored at the end instead of false, so a nested call does not lift the
    // guard while an outer one is still closing tabs.
    const bool wasClosing = closingFrame_;
    closingFrame_ = true;
    ViewTable& table = main_.viewTable();
    for (int slot : dlg->viewSlots()) {
        CVeyraPane* v = table.view(slot);
        if (!v) continue;
        // Sound is switched off while the view still holds its slot.
        if (main_.soundView() == slot && main_.soundOn()) main_.setSound(slot, false);
        // A search view ends its search where the search part closes it.
        if (v->isSearchView()) emit v->closeRequested(slot);
        // The handler of closeRequested may have closed the view already. Only the pointers are
        // compared here, so v is not followed if it is gone.
        if (table.view(slot) != v) continue;
        {
            // Each camera leaves its pane; its stream stops unless a map
            // video window or another view still shows it.
            std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
            // The decode lock keeps frames from being put into the panes while they are emptied:
            // PaneReplay, for one, delivers its pictures under the same lock. Panes without a
            // camera are skipped, and the lock is released before the view is closed.
            for (int p = 0; p < CVeyraPane::kPanes; ++p)
                if (CPane* pane = v->pane(p); pane && pane->binding()) v->cameras().emptyPane(p);
        }
        main_.closeView(slot);
    }
    if (MapWindows* maps = MapWindows::of(main_)) {
        for (int slot : dlg->mapSlots())
            for (CMapFrame* f : maps->frames())
                if (f->slot() == slot && dlg->tabIndexOf(f) >= 0) maps->closeFrame(f);
    }
    // Takes back what openFrame registered, -1 standing for no view, so that neither the
    // controller, the view table nor frames_ still refers to the frame when it is deleted.
    main_.controller().setMonitorView(i + 1, -1);
    table.setMonitorFrame(i, nullptr);
    frames_[static_cast<size_t>(i)] = nullptr;
    screenOf_[static_cast<size_t>(i)].clear();
    dlg->hide();
    delete dlg;
    closingFrame_ = wasClosing;
    updateEnabling();
}

int MonitorsPart::chooseMonitor(QWidget* parent) {
    // With one monitor or the flag off, new windows go to the main window without a question.
    if (monitors_.count() < 2 || !main_.multiMonitor()) return 0;
    QStringList entries;
    for (const std::string& e : Rules::selectList(openMask()))
        entries << QString::fromStdString(e);
    // A list of fewer than two entries leaves nothing to choose, so the main window is taken.
    if (entries.size() < 2) return 0;
    return selectDialog ? selectDialog(parent, entries) : 0;
}

// ---------------------------------------------------------------- screens

void MonitorsPart::monitorsChanged() {
    for (int i = 0; i < Rules::kFrames; ++i) {
        CMultiMonitorDlg* dlg = frames_[static_cast<size_t>(i)];
        if (!dlg) continue;
        // A frame keeps its own index even if its screen's index moves. If frame 1 covers the
        // screen at index 2 and the screen at index 1 is unplugged, its screen may come back as
        // index 1; the frame then just follows to the new rectangle.
        const int n = monitors_.indexOf(screenOf_[static_cast<size_t>(i)]);
        QRect rect;
        // Below 1 covers both a screen that is not found and index 0. The multi-monitor flag is
        // not cleared here, even when the last frame closes, because the user did not ask for it.
        if (n < 1 || !monitors_.rect(n, &rect)) {
            // Its screen went (or became the main window's): the frame closes.
            closeFrame(i);
            continue;
        }
        dlg->placeOn(rect, screenNamed(screenOf_[static_cast<size_t>(i)]));
        // Fits the window to the changed screen again; a hidden frame is not brought up by this.
        if (dlg->isVisible()) dlg->showMaximized();
    }
    updateEnabling();
}

void installMonitors(CMainFrame& main) {
    // The main window owns the part as its QObject parent, so no pointer needs to be kept.
    new MonitorsPart(main);
}
