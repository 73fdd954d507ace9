/*
 * Builds the main window and joins its views, docks, commands, sound and shutdown. views_ is the
 * shared record of the open views and of the active view, pane and map; opening, closing and
 * selecting keep it in step with the tabs and the sound output. The contents of a dock are made by
 * a registered factory when the dock is first seen, so parts can be added without the window
 * knowing them. Closing runs in repeated steps: each close event is refused until no connection
 * attempt is left and the user has agreed, and then everything is saved before the views are torn
 * down.
 */
#include "shell/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cstdio>

#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "media/SoundOutput.h"
#include "shell/AppSettings.h"
#include "shell/CChildFrame.h"
#include "shell/COptionsDlg.h"
#include "shell/DockLayouts.h"
#include "shell/FocusCycle.h"
#include "shell/FullScreenMode.h"
#include "shell/CServerListPane.h"
#include "model/DockIds.h"
#include "shell/CustomizePart.h"
#include "shell/EmapPart.h"
#include "shell/EventsPart.h"
#include "shell/LayoutFileNotices.h"
#include "shell/MaintenancePart.h"
#include "shell/MonitorsPart.h"
#include "shell/RemoteSetup.h"
#include "shell/ReplayPart.h"
#include "shell/SearchPart.h"
#include "shell/ServerCommands.h"
#include "shell/ServerTree.h"
#include "shell/StatusIndicators.h"
#include "shell/ViewArea.h"
#include "shell/WallStore.h"
#include "ui/NoticeBanner.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

struct DockEntry {
    int id;
    const char* title;
};

// The title serves as window title, accessible name and menu text, and it is part of the action's
// name: "PTZ" gives "TogglePTZ". Changing a title therefore changes the name by which action()
// finds the toggle.
constexpr DockEntry kDocks[] = {
    {DockIds::kSearch, "Search"}, {DockIds::kPtz, "PTZ"},       {DockIds::kAlarm, "Alarm"},
    {DockIds::kMap, "Map"},       {DockIds::kServer, "Server"}, {DockIds::kProperties, "Properties"},
    {DockIds::kClock, "Clock"},   {DockIds::kEvent, "Event"},
};

// QMainWindow matches docks in a saved state by object name, so this form has to stay stable: an
// id of 5 gives "dock-5".
QString dockName(int id) { return QStringLiteral("dock-%1").arg(id); }

QString dockTitle(int id) {
    for (const DockEntry& d : kDocks)
        if (d.id == id) return QString::fromLatin1(d.title);
    return {};
}

}  // namespace

CMainFrame::CMainFrame(AppSettings& settings, std::string dataDir, QWidget* parent)
    : QMainWindow(parent), settings_(settings), dataDir_(std::move(dataDir)) {
    setWindowTitle(QStringLiteral("Veyra"));
    setAccessibleName(QStringLiteral("Veyra"));
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(ui::icon(QStringLiteral("veyra")));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);

    // The sound output: one channel at 8000 samples per second, started.
    sound_ = std::make_unique<SoundOutput>();
    sound_->open(1, 8000);
    sound_->start();

    // The views and maps fill the area one at a time, as tabs.
    mdi_ = new ViewArea(this);
    notice_ = new NoticeBanner(mdi_);
    // Decides whether a tab may be closed. A window that is no CChildFrame may, and so may a frame
    // whose view is gone; of the views only a search view may, so the live view stays.
    mdi_->closable = [](QMdiSubWindow* sub) {
        auto* child = qobject_cast<CChildFrame*>(sub);
        return !child || !child->view() || child->view()->isSearchView();
    };
    setCentralWidget(mdi_);
    // The window that becomes active makes its view the active view.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        auto* child = qobject_cast<CChildFrame*>(sub);
        CVeyraPane* v = child ? child->view() : nullptr;
        // closeView() empties the slot before the tab goes, so an activation can still arrive for
        // a view that is no longer registered. It must not become the active view.
        if (!v || views_.view(v->slot()) != v) return;
        // A negative index means that the view has no last selected pane; the view then becomes
        // active with pane -1, no pane.
        if (v->lastSelectedPane() >= 0)
            v->selectPane(v->lastSelectedPane());  // marks it again
        else
            selectPane(v->slot(), -1);
    });

    // The order counts: createMenus() takes the docks' toggle actions and the full-screen action,
    // which createDocks() makes. The status bar comes first because setStatus() writes to its
    // label.
    createStatusBar();
    createDocks();
    createMenus();

    // The options of the panes (options.ini): defaults are written only when
    // there is no file; one that cannot be read is kept (not written this
    // session) and the user told why.
    const std::string optionsPath = dataDir_ + "/" + model::PaneOptions::kFileName;
    std::string why;
    switch (options_.load(optionsPath, &why)) {
        case model::PaneOptions::LoadResult::kLoaded:
            break;
        case model::PaneOptions::LoadResult::kMissing:
            if (!options_.save(optionsPath, &why))
                std::printf("CMainFrame::CMainFrame cannot write '%s': %s\n", optionsPath.c_str(),
                            why.c_str());
            break;
        case model::PaneOptions::LoadResult::kUnreadable:
            // From here on writeOptions() refuses, so no later change of an option can write over
            // the file.
            optionsKept_ = true;
            // The message waits for the event loop, so that no modal box opens inside the
            // constructor. The path and the reason are captured by value because the locals are
            // gone by then.
            QTimer::singleShot(0, this, [this, optionsPath, why] {
                Prompt::current().warn(
                    this, QStringLiteral("The options file '%1' cannot be read (%2). The default "
                                         "options are used; the file is kept as it is.")
                              .arg(fromStd(optionsPath), fromStd(why)));
            });
            break;
    }
    // setChecked() does not emit triggered, so setting the marks does not run toggleCaption() and
    // flip the options just loaded.
    action(QStringLiteral("CaptionName"))->setChecked(options_.showCameraName);
    action(QStringLiteral("CaptionEvent"))->setChecked(options_.showEvent);
    action(QStringLiteral("CaptionDateTime"))->setChecked(options_.showDateTime);

    controller_ = new ConnectionController(views_, options_,
                                           dataDir_ + "/" + model::ServerRegistry::kFileName, this);
    controller_->setWindow(this);
    // Connected before the list is loaded, so that a status text sent during loading reaches the
    // status bar.
    connect(controller_, &ConnectionController::statusText, this, &CMainFrame::setStatus);
    QString error;
    controller_->loadServerList(&error);
    if (!error.isEmpty())
        QTimer::singleShot(0, this, [this, error] { Prompt::current().warn(this, error); });

    commands_ = new ServerCommands(*this);
    if (QAction* serverMenu = action(QStringLiteral("ServerMenu"))) commands_->fillMenu(serverMenu->menu());
    if (auto* tools = findChild<QToolBar*>(QStringLiteral("mainToolbar"))) {
        // Everything is inserted before the action that was first, which gives: connect all,
        // disconnect, separator, full screen, options.
        QAction* first = tools->actions().value(0);
        tools->insertAction(first, commands_->connectAllAction());
        tools->insertAction(first, commands_->disconnectAction());
        tools->insertSeparator(first);
    }
    // The server pane works through commands_ and the controller's entries, so its factory is
    // registered after both exist.
    setDockFactory(DockIds::kServer, [this] { return new CServerListPane(*this); });

    // Parts of the program: each installs its docks' contents, commands and
    // hooks (one line each).
    installMaintenance(*this);
    installEmap(*this);
    installEvents(*this);
    installRemoteSetup(*this);
    installSearch(*this);
    installReplay(*this);
    installMonitors(*this);
    new LayoutFileNotices(*this);
    installCustomize(*this, settings_);

    // The first view: the live view "LIVE", maximised.
    if (CVeyraPane* live = createView(static_cast<int>(CVeyraPane::Kind::kLive), QStringLiteral("LIVE")))
        controller_->setMonitorView(0, live->slot());
}

// After an orderly close finishShutdown() has already done this and no view is left; the steps
// matter when the window is destroyed without having been closed. Listeners of closingViews must
// therefore bear hearing it twice.
CMainFrame::~CMainFrame() {
    // Connections first (their threads route frames into the views), then
    // the views.
    if (controller_) controller_->disconnectEverything();
    emit closingViews();
    for (CVeyraPane* v : views_.views()) closeView(v->slot());
}

void CMainFrame::showOnScreen() {
    // Without a window manager (a bare X server) maximising does nothing:
    // the window takes the screen's free area itself.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    showMaximized();
}

void CMainFrame::startUp() {
    // Full screen comes first: a view opened after this takes the full-screen look in
    // createView().
    if (settings_.fullScreen()) toggleFullScreen();
    // multiMonitorCommand is a hook that may be empty; the stored setting then has no effect.
    if (settings_.multiMonitor() && multiMonitorCommand) multiMonitorCommand();
    // The wall as it was at the last exit; its cameras show as they connect.
    WallStore(views_, *controller_, options_, dataDir_).restoreAll();
    // The automatic connection: the entries that connect by themselves, a
    // second apart.
    controller_->connectAll(true);
}

// ---------------------------------------------------------------- docks

void CMainFrame::createDocks() {
    for (const DockEntry& d : kDocks) {
        auto* dock = new QDockWidget(QString::fromLatin1(d.title), this);
        dock->setObjectName(dockName(d.id));
        dock->setAccessibleName(QString::fromLatin1(d.title));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        docks_[d.id] = dock;
        const int id = d.id;
        // Qt also sends this when a tabbed dock comes to the front, so a dock behind another tab
        // gets its contents when its tab is first chosen and not at start.
        connect(dock, &QDockWidget::visibilityChanged, this, [this, id](bool visible) {
            if (visible) showDockContent(id);
        });
    }
    // The built-in arrangement, for the screen the window will fill; the
    // stored one is applied once the window is shown.
    dockLayouts_ = new DockLayouts(*this, settings_, docks_);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The size is passed in because the window itself is not shown yet; 1280 by 800 stands in when
    // there is no screen to ask.
    dockLayouts_->arrange(screen ? screen->availableGeometry().size() : QSize(1280, 800));
    fullScreen_ = new FullScreenMode(*this, settings_, *dockLayouts_);
    // F6 and Shift+F6 go round the wall and the docks.
    new FocusCycle(*this, [this] {
        // Worked out at each call, since views come and go and a dock without contents is no stop.
        // While a map is active no view is, and the view in slot 0 stands for the wall.
        std::vector<QWidget*> stops;
        CVeyraPane* wall = activeView() ? activeView() : views_.view(0);
        if (wall) stops.push_back(wall);
        for (int id : {DockIds::kServer, DockIds::kProperties, DockIds::kEvent, DockIds::kPtz,
                       DockIds::kSearch, DockIds::kAlarm, DockIds::kMap})
            if (QWidget* content = dockContent(id)) stops.push_back(content);
        return stops;
    });
    // Looks up an action that createMenus() makes later, so this must not be called before the
    // menus exist.
    fullScreen_->statusBarWanted = [this] { return action(QStringLiteral("StatusBar"))->isChecked(); };
    // A negative monitor index marks a view in the main window; the views of monitor frames are
    // left as they are.
    fullScreen_->viewsFollow = [this](bool on) {
        for (CVeyraPane* v : views_.views())
            if (v->monitorIndex() < 0) v->setFullScreenLook(on);
    };
}

QDockWidget* CMainFrame::dock(int id) const {
    auto it = docks_.find(id);
    return it == docks_.end() ? nullptr : it->second;
}

// May be called at any time. If the dock is already on screen and empty, its contents are made at
// once, because no further visibility change would ask for them; otherwise they wait for the first
// showing. Contents that exist are not replaced by a new factory.
void CMainFrame::setDockFactory(int id, std::function<QWidget*()> factory) {
    dockFactories_[id] = std::move(factory);
    QDockWidget* d = dock(id);
    if (d && d->isVisible() && !d->widget()) showDockContent(id);
}

QWidget* CMainFrame::dockContent(int id) const {
    QDockWidget* d = dock(id);
    return d ? d->widget() : nullptr;
}

// Makes the contents even while the dock is hidden, for callers that need the widget itself. Null
// when there is no such dock or factory, or when the factory gives nothing.
QWidget* CMainFrame::makeDockContent(int id) {
    showDockContent(id);
    return dockContent(id);
}

// Both calls are needed: show() brings back a hidden dock, raise() puts it in front of the docks
// it shares tabs with.
void CMainFrame::raiseDock(int id) {
    if (QDockWidget* d = dock(id)) {
        d->show();
        d->raise();
    }
}

// The pointers are borrowed: the controller owns the entries, so the list must not be kept beyond
// a change to them.
std::vector<model::ServerEntry*> CMainFrame::serverEntries() {
    std::vector<model::ServerEntry*> out;
    for (const auto& e : controller_->entries()) out.push_back(e.get());
    return out;
}

// Does nothing once the dock has a widget, so a factory makes its contents once however often the
// dock is shown.
void CMainFrame::showDockContent(int id) {
    QDockWidget* d = dock(id);
    if (!d || d->widget()) return;
    auto it = dockFactories_.find(id);
    if (it == dockFactories_.end() || !it->second) return;  // not built yet: stays empty
    QWidget* content = it->second();
    // A factory that returns null leaves the dock empty and is asked again at the next showing.
    if (!content) return;
    if (content->accessibleName().isEmpty()) content->setAccessibleName(dockTitle(id));
    // The dock becomes the owner of the contents and deletes them with itself.
    d->setWidget(content);
}

// ---------------------------------------------------------------- menus

QAction* CMainFrame::action(const QString& name) const {
    // Null for a name that was never registered. The caption and status bar actions are used in
    // this class without a test, so their names must match those given in createMenus().
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::createMenus() {
    // Registers the action under the same name that it carries as object name. The slot hangs on
    // triggered, which only the user's choice or trigger() sends, so code may set a check mark
    // without running the command.
    auto add = [this](QMenu* menu, const QString& name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        actions_[name] = a;
        return a;
    };
    QMenuBar* bar = menuBar();
    bar->setAccessibleName(QStringLiteral("Menu Bar"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("Exit"), QStringLiteral("E&xit"), [this] { close(); })
        ->setShortcut(QKeySequence::Quit);

    QMenu* server = bar->addMenu(QStringLiteral("&Server"));
    server->setObjectName(QStringLiteral("ServerMenu"));
    // The server commands act on the server list's selection; the pane
    // registers them when it is made (CServerListPane::addCommandsTo).
    actions_[QStringLiteral("ServerMenu")] = server->menuAction();

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Every id in kAll needs a row in kDocks: docks_[id] would otherwise insert a null pointer and
    // use it.
    for (int id : DockIds::kAll) {
        // Qt's own action for the dock: its check mark follows the dock however it was shown or
        // hidden, so no slot is needed.
        QAction* toggle = docks_[id]->toggleViewAction();
        toggle->setText(dockTitle(id));
        toggle->setStatusTip(QStringLiteral("Show or hide the %1 dock").arg(dockTitle(id)));
        toggle->setObjectName(QStringLiteral("Toggle") + dockTitle(id));
        view->addAction(toggle);
        actions_[toggle->objectName()] = toggle;
    }
    view->addSeparator();
    add(view, QStringLiteral("ShowAll"), QStringLiteral("Show All"), [this] {
        // isHidden() is true only for a dock that was hidden explicitly. One that lies behind
        // another tab is not visible either, but it is already shown and is left in place.
        for (auto& [id, d] : docks_)
            if (d->isHidden()) d->show();
    });
    add(view, QStringLiteral("HideAll"), QStringLiteral("Hide All"), [this] {
        for (auto& [id, d] : docks_) d->hide();
    });
    add(view, QStringLiteral("RestoreDefaultPosition"), QStringLiteral("Restore Default Position"),
        [this] { dockLayouts_->restoreDefault(); });
    view->addSeparator();
    // The numbers 0, 1 and 2 of these three actions are the cases that toggleCaption() tells
    // apart.
    QAction* name = add(view, QStringLiteral("CaptionName"), QStringLiteral("Camera name"),
                        [this] { toggleCaption(0); });
    QAction* event = add(view, QStringLiteral("CaptionEvent"), QStringLiteral("Event"),
                         [this] { toggleCaption(1); });
    QAction* dateTime = add(view, QStringLiteral("CaptionDateTime"), QStringLiteral("DateTime"),
                            [this] { toggleCaption(2); });
    for (QAction* a : {name, event, dateTime}) a->setCheckable(true);
    name->setStatusTip(QStringLiteral("Show or hide the camera names on the live panes"));
    event->setStatusTip(QStringLiteral("Show or hide the event words on the live panes"));
    dateTime->setStatusTip(QStringLiteral("Show or hide the date and time on the live panes"));
    QMenu* screen = view->addMenu(QStringLiteral("Screen"));
    // Acts on the active view; while a map is active there is none and the command does nothing.
    add(screen, QStringLiteral("ScreenOriginal"), QStringLiteral("Original"), [this] {
        if (CVeyraPane* v = activeView()) v->paneMgr().setScreenMode(3);
    });
    add(screen, QStringLiteral("ScreenFull"), QStringLiteral("Full"), [this] {
        if (CVeyraPane* v = activeView()) v->paneMgr().setScreenMode(2);
    });
    view->addSeparator();
    QAction* fullScreen = fullScreen_->action();
    view->addAction(fullScreen);
    actions_[fullScreen->objectName()] = fullScreen;

    // The toolbar shares the menu bar's row: the wall keeps the height.
    auto* tools = new QToolBar(QStringLiteral("Toolbar"), this);
    tools->setObjectName(QStringLiteral("mainToolbar"));
    tools->setAccessibleName(QStringLiteral("Toolbar"));
    tools->setIconSize(QSize(18, 18));
    tools->setMovable(false);
    bar->setCornerWidget(tools, Qt::TopRightCorner);
    QAction* toolbarToggle = tools->toggleViewAction();
    toolbarToggle->setText(QStringLiteral("&Toolbar"));
    view->addAction(toolbarToggle);
    QAction* statusToggle = add(view, QStringLiteral("StatusBar"), QStringLiteral("&Status Bar"),
                                [this](bool on) { statusBar()->setVisible(on); });
    statusToggle->setCheckable(true);
    // This mark is also the user's wish that full screen asks for through statusBarWanted, so it
    // must tell whether the bar is wanted, not whether it is visible just now.
    statusToggle->setChecked(true);

    QMenu* toolsMenu = bar->addMenu(QStringLiteral("&Tools"));
    QAction* options = add(toolsMenu, QStringLiteral("Options"), QStringLiteral("&Options..."),
                           [this] { showOptions(); });
    options->setIcon(ui::icon(QStringLiteral("options")));
    // The same action objects as in the menus, so check mark, shortcut and enabled state cannot
    // differ between the two places.
    tools->addAction(fullScreen);
    tools->addAction(options);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("About"), QStringLiteral("&About Veyra..."), [this] { showAbout(); });
}

// Adds the View menu's own actions to another menu, which does not take them over: they keep their
// owners and outlive a menu made for one use. createMenus() must have run.
void CMainFrame::fillPaneSubmenu(QMenu* menu) {
    for (int id : DockIds::kAll) menu->addAction(docks_[id]->toggleViewAction());
    menu->addSeparator();
    menu->addAction(action(QStringLiteral("ShowAll")));
    menu->addAction(action(QStringLiteral("HideAll")));
    menu->addAction(action(QStringLiteral("RestoreDefaultPosition")));
    menu->addSeparator();
    menu->addAction(action(QStringLiteral("CaptionName")));
    menu->addAction(action(QStringLiteral("CaptionEvent")));
    menu->addAction(action(QStringLiteral("CaptionDateTime")));
}

// The flag is flipped before saving because the options are written from memory, and flipped back
// when that fails. Example: with showEvent true and which 1 it becomes false; if the file cannot
// be written it is true again.
void CMainFrame::toggleCaption(int which) {
    bool* flag = which == 0 ? &options_.showCameraName
                            : which == 1 ? &options_.showEvent : &options_.showDateTime;
    *flag = !*flag;
    if (!saveOptions()) *flag = !*flag;
    // Qt has already switched the mark of the clicked action, so all three are set from the flags;
    // after a failed save this brings the old mark back.
    action(QStringLiteral("CaptionName"))->setChecked(options_.showCameraName);
    action(QStringLiteral("CaptionEvent"))->setChecked(options_.showEvent);
    action(QStringLiteral("CaptionDateTime"))->setChecked(options_.showDateTime);
    applyOptionsToViews();
}

// Gives the reason to the caller and shows nothing. saveOptions() adds the warning;
// setDeinterlace() uses this quiet form.
bool CMainFrame::writeOptions(std::string* why) {
    // A file that could not be read at start is not written over.
    if (optionsKept_) {
        *why = "it could not be read at start and is kept as it is";
        return false;
    }
    return options_.save(dataDir_ + "/" + model::PaneOptions::kFileName, why);
}

bool CMainFrame::saveOptions() {
    std::string why;
    if (writeOptions(&why)) return true;
    const std::string path = dataDir_ + "/" + model::PaneOptions::kFileName;
    Prompt::current().warn(this,
                           QStringLiteral("Failed to save '%1': %2").arg(fromStd(path), fromStd(why)));
    return false;
}

// The views take the options first, so whoever hears optionsApplied finds them already up to date.
void CMainFrame::applyOptionsToViews() {
    for (CVeyraPane* v : views_.views()) v->applyOptions();
    emit optionsApplied();
}

// Tries the new value and restores the old one when it cannot be saved, as toggleCaption() does,
// but without a message: false leaves it to the caller to tell the user. The views are not told
// here.
bool CMainFrame::setDeinterlace(bool on) {
    const bool old = options_.deinterlace;
    options_.deinterlace = on;
    std::string why;
    if (writeOptions(&why)) return true;
    options_.deinterlace = old;
    return false;
}

void CMainFrame::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setAccessibleName(QStringLiteral("Status Bar"));
    message_ = new QLabel(QStringLiteral("Ready"), bar);
    // Screen readers read the status as the label's name.
    message_->setObjectName(QStringLiteral("status"));
    message_->setAccessibleName(message_->text());
    bar->addWidget(message_, 1);
    new StatusIndicators(bar);
}

// An empty text means idle and shows "Ready". The accessible name is copied on every change, or a
// screen reader would go on reading the old status.
void CMainFrame::setStatus(const QString& text) {
    message_->setText(text.isEmpty() ? QStringLiteral("Ready") : text);
    message_->setAccessibleName(message_->text());
}

QString CMainFrame::statusText() const { return message_->text(); }

void CMainFrame::notify(const QString& text) {
    setStatus(text);
    notice_->showNotice(text);
}

void CMainFrame::showOptions() {
    COptionsDlg dialog(settings_, options_, this);
    dialog.setReceiveEventsAtLogin(settings_.receiveEventsAtLogin());
    // Cancel leaves before apply(), the call that reports what was changed.
    if (dialog.exec() != QDialog::Accepted) return;
    const COptionsDlg::Changes changes = dialog.apply();
    // This value lives in the user's settings and not in the pane options, so it is not part of
    // changes and is compared and stored separately.
    if (dialog.receiveEventsAtLogin() != settings_.receiveEventsAtLogin())
        settings_.setReceiveEventsAtLogin(dialog.receiveEventsAtLogin());
    if (changes.screenType)
        Prompt::current().inform(this, QStringLiteral("Restart the program to apply the changed screen type."));
    if (changes.any()) saveOptions();
    // Done whether or not the save worked: new colours are in force for this session even if the
    // file could not be written.
    if (changes.color) applyOptionsToViews();
}

void CMainFrame::showAbout() {
    Prompt::current().inform(
        this, QStringLiteral("Veyra %1\nCentral monitoring of networked video recorders.")
                  .arg(QCoreApplication::applicationVersion()));
}

// ---------------------------------------------------------------- views

CVeyraPane* CMainFrame::createView(int kind, const QString& title, int monitor) {
    // Without a parent: until a slot and a window are found the view belongs to this method, which
    // is why it is deleted by hand when the registry has no slot for it.
    auto* view = new CVeyraPane(static_cast<CVeyraPane::Kind>(kind), *this);
    const int slot = views_.addView(view);
    if (slot < 0) {
        delete view;
        Prompt::current().inform(this, QStringLiteral("Any more can not create the pane."));
        return nullptr;
    }
    // Set before the view gets a window, because hosting and the activation of a tab already
    // identify the view by its slot.
    view->setSlot(slot);
    // Monitor 0 is the main window. For a higher number the hook is asked to take the view; if it
    // is empty or refuses, the view falls back to a tab here and is not lost.
    const bool hosted = monitor > 0 && hostView && hostView(monitor, view, title);
    QMdiSubWindow* sub = nullptr;
    if (!hosted) {
        sub = mdi_->addSubWindow(new CChildFrame(view, title));
        // Only views with a tab are entered; closeView() tells by this map whether a view sits in
        // a tab or in a monitor frame.
        subWindows_[slot] = sub;
    }
    // Asked after hosting, since monitorIndex() tells here whether a monitor frame has taken the
    // view.
    if (isFullScreenMode() && view->monitorIndex() < 0) view->setFullScreenLook(true);
    connect(view, &CVeyraPane::paneActivated, this, &CMainFrame::selectPane);
    // Full screen is the main window's: a view of a monitor frame has none.
    connect(view, &CVeyraPane::fullScreenRequested, this, [this, view] {
        if (view->monitorIndex() < 0) toggleFullScreen();
    });
    // The dropped bytes may be anything, so they are decoded first and ignored when that fails. A
    // dragged camera passes its index, say 3; a camera group passes -1 for the whole group. Other
    // kinds of item do nothing.
    connect(view, &CVeyraPane::serverItemDropped, this,
            [this](int s, int pane, const QByteArray& item) {
                CVeyraPane* v = views_.view(s);
                const auto drag = model::ServerItemDrag::decode(item.toStdString());
                if (!v || !drag) return;
                if (drag->kind == model::ServerItemDrag::kCameraGroup)
                    commands_->dropOnPane(*v, pane, drag->entryId, -1);
                else if (drag->kind == model::ServerItemDrag::kCamera)
                    commands_->dropOnPane(*v, pane, drag->entryId, drag->index);
            });
    // Any view can send the request, but only a search view is closed by it; the live view ignores
    // it.
    connect(view, &CVeyraPane::closeRequested, this, [this](int s) {
        CVeyraPane* v = views_.view(s);
        if (v && v->isSearchView()) closeView(s);
    });
    if (sub) {  // a view of a monitor frame shows in its tab
        // The new window is already in the list, so a size of 1 means that it is the first.
        if (mdi_->subWindowList().size() == 1)
            sub->showMaximized();
        else
            sub->show();
    }
    // Sent last, when the view is registered, placed and connected, so a listener can look it up
    // by its slot and use it.
    emit viewCreated(slot);
    return view;
}

// Takes the view apart in a fixed order: sound off, cameras and slot released under the decode
// lock, then the window, and the view itself last. An unknown or already emptied slot is ignored,
// so closing twice does no harm.
void CMainFrame::closeView(int slot) {
    CVeyraPane* v = views_.view(slot);
    if (!v) return;
    // Before the slot is emptied, because setSound() reaches the views through the registry and
    // this one has to be told as well.
    if (soundView_ == slot) setSound(slot, false);
    {
        // The cameras of the view are shown nowhere from now on.
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        for (const auto& e : controller_->entries())
            for (model::CameraItem& c : e->cameras)
                if (c.viewIndex == slot) c = model::CameraItem{};
        // Inside the same lock as the cameras: a thread that takes the lock finds either the view
        // with its cameras or neither, never a camera that points to an empty slot.
        views_.removeView(slot);
    }
    v->closeView();
    auto it = subWindows_.find(slot);
    if (it != subWindows_.end()) {
        QMdiSubWindow* sub = it->second;
        // The entry goes first, so nothing that runs during the removal can find the dying window
        // by its slot.
        subWindows_.erase(it);
        // The view is taken out of its frame because the two end at different times: the view is
        // deleted below, the frame later from the event loop, when none of its own events is still
        // being handled.
        sub->setWidget(nullptr);
        sub->deleteLater();
    } else if (unhostView) {
        // Without a tab the view sits in a monitor frame, which has to let go of it before it is
        // deleted.
        unhostView(v);
    }
    delete v;
}

CVeyraPane* CMainFrame::activeView() const { return views_.view(views_.activeView); }

// Makes a pane the active one and lets the sound follow. The pane that was active loses its mark
// here only when the view changes; within one view no mark is removed here.
void CMainFrame::selectPane(int viewSlot, int paneIndex) {
    if (viewSlot != views_.activeView || paneIndex != views_.activePane) {
        if (CVeyraPane* old = views_.view(views_.activeView))
            if (CPane* p = old->pane(views_.activePane); p && p->isSelected() && old->slot() != viewSlot) {
                p->setSelected(false);
                p->update();
            }
        const bool viewChanged = viewSlot != views_.activeView;
        views_.activeView = viewSlot;
        views_.activePane = paneIndex;
        CVeyraPane* v = views_.view(viewSlot);
        if (v) {
            // A view without an audio pane turns the sound off. One that has it turns the sound on
            // only when the view has just become active: going from pane 1 to pane 3 of the same
            // view leaves a running sound alone, while coming from another view starts it.
            if (v->audioPane() < 0)
                setSound(viewSlot, false);
            else if (viewChanged)
                setSound(viewSlot, true);
        }
    }
    // Outside the test above on purpose: choosing the pane that is already active also ends the
    // active map, and listeners hear of it again.
    views_.activeMap = -1;
    emit activePaneChanged(viewSlot, paneIndex);
}

// Keeps a map and a view from being active at once. A negative map slot gives the activity back to
// the view, whose sound returns if it has an audio pane; otherwise the map takes over, no view or
// pane is active and the sound stops. Activating the same map again changes nothing.
void CMainFrame::activateMapFrame(int mapSlot, int viewSlot) {
    if (mapSlot < 0) {
        views_.activeMap = -1;
        views_.activeView = viewSlot;
        CVeyraPane* v = views_.view(viewSlot);
        setSound(viewSlot, v && v->audioPane() >= 0);
        return;
    }
    if (views_.activeMap != mapSlot) {
        views_.activeMap = mapSlot;
        views_.activeView = -1;
        views_.activePane = -1;
        setSound(-1, false);
    }
}

// Sound belongs to one view at a time: all views are told, and only the one with this slot hears
// "on". A slot of -1, used for maps, matches no view. The output is stopped first even when sound
// goes on, so a change of view begins anew.
void CMainFrame::setSound(int viewSlot, bool on) {
    soundOn_ = on;
    soundView_ = viewSlot;
    for (CVeyraPane* v : views_.views()) v->setSoundState(on && v->slot() == viewSlot);
    sound_->stop();
    sound_->restart();
    if (on) sound_->start();
    emit soundChanged(viewSlot, on);
}

model::ServerEntry* CMainFrame::entryById(int id) { return controller_->entry(id); }

model::ServerEntry* CMainFrame::entryByName(const std::string& name) {
    return controller_->entryByName(name);
}

// ---------------------------------------------------------------- full screen

void CMainFrame::toggleFullScreen() { fullScreen_->toggle(); }

bool CMainFrame::isFullScreenMode() const { return fullScreen_->isOn(); }

// ---------------------------------------------------------------- shutdown

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Set after finishShutdown() has run; this is the one close event that is let through.
    if (mayClose_) {
        event->accept();
        return;
    }
    event->ignore();
    if (shutdownStep()) {
        finishShutdown();
        mayClose_ = true;
        // The present event has been refused, so the window is closed by a second call from the
        // event loop, which then meets mayClose_.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// One pass of the shutdown, made without blocking the user interface. False means either that
// another pass follows in 50 milliseconds or that the user said no; true means that nothing is
// connecting any more and the rest can be done in one go.
bool CMainFrame::shutdownStep() {
    if (!closing_) {
        closing_ = true;
        // Taken once for each attempt to close and before clearReconnectFlags() below; a later
        // pass would only record the cleared flags.
        if (!haveSnapshot_) {
            // "No" at the question restores both flags of every entry as
            // they were before the shutdown began.
            flagsSnapshot_ = controller_->flagsSnapshot();
            haveSnapshot_ = true;
        }
    }
    controller_->setClosing(true);
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setCancelButton(nullptr);
        // A range from 0 to 0 shows a busy bar, as the number of passes is not known beforehand.
        progress_->setRange(0, 0);
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setAccessibleName(QStringLiteral("Shutting down"));
    }
    auto showProgress = [this](const QString& title, const QString& text) {
        progress_->setWindowTitle(title);
        // The passes repeat every 50 milliseconds, so the label is set only when its text differs.
        if (progressText_ != text) {
            progressText_ = text;
            progress_->setLabelText(text);
        }
        progress_->show();
    };
    // Each pass starts as a new close event, so the event loop runs in between and the worker's
    // and the connections' queued calls can arrive.
    auto again = [this] { QTimer::singleShot(50, this, &QWidget::close); };

    // The worker is ended first, since it would go on asking for new connections while the running
    // ones are being stopped.
    if (controller_->isConnectAllRunning()) {
        showProgress(QStringLiteral("Veyra"), QStringLiteral("Shutting down"));
        controller_->stopConnectAll();
        again();
        return false;
    }
    // Cleared before the search for connecting entries, or an entry stopped here could connect
    // again by itself and the shutdown would never come to an end.
    controller_->clearReconnectFlags();
    // One entry is dealt with in each pass. With two of them connecting, the first is told to stop
    // and the passes repeat until it is no longer reported; then comes the second, and the
    // question follows when none is left.
    if (model::ServerEntry* e = controller_->connectingEntry()) {
        showProgress(QStringLiteral("Disconnecting Server..."),
                     QStringLiteral("Disconnecting server [%1]").arg(fromStd(e->name())));
        // There may be no command connection at this moment; the next pass looks again.
        if (SocketClient* command = e->session().command()) command->stop();
        again();
        return false;
    }
    progress_->hide();
    // Its own timer would show it again over the question, which it blocks.
    progress_->reset();
    if (askOnExit_ &&
        Prompt::current().ask(this, QStringLiteral("Do you want to exit?")) == Prompt::Answer::kNo) {
        // "No" puts the closing state and the flags back and asks for no further pass, so the
        // program runs on. The snapshot is given up, and the next attempt takes a fresh one.
        closing_ = false;
        controller_->setClosing(false);
        controller_->restoreFlags(flagsSnapshot_);
        haveSnapshot_ = false;
        return false;
    }
    return true;
}

// The order is the point here: state is saved while views and connections still exist, connections
// end before the views into which their threads route frames, and the settings are written last.
void CMainFrame::finishShutdown() {
    settings_.setMultiMonitor(multiMonitor_);
    // Full screen is left so that the docks are saved in their normal arrangement. The setting is
    // put on after the toggle, so that whatever the toggle stores does not count and startUp()
    // returns to full screen next time.
    if (isFullScreenMode()) {
        toggleFullScreen();
        settings_.setFullScreen(true);
    }
    // The wall, while the cameras are still in their panes.
    WallStore(views_, *controller_, options_, dataDir_).saveAll();
    // Sent while connections and views are still there, for parts that have to save or stop
    // something that needs them.
    emit shuttingDown();
    controller_->disconnectEverything();
    emit closingViews();
    for (CVeyraPane* v : views_.views()) closeView(v->slot());
    dockLayouts_->saveAtExit();
    // After the layouts, whose values would otherwise miss this write.
    settings_.sync();
}
