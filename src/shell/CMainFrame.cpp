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
#include "shell/COptionsDlg.h"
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
#include "ui/Prompt.h"
#include "ui/Style.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

struct DockEntry {
    int id;
    const char* title;
};

constexpr DockEntry kDocks[] = {
    {DockIds::kSearch, "Search"}, {DockIds::kPtz, "PTZ"},       {DockIds::kAlarm, "Alarm"},
    {DockIds::kMap, "Map"},       {DockIds::kServer, "Server"}, {DockIds::kProperties, "Properties"},
    {DockIds::kClock, "Clock"},   {DockIds::kEvent, "Event"},
};

QString dockName(int id) { return QStringLiteral("dock-%1").arg(id); }

QString dockTitle(int id) {
    for (const DockEntry& d : kDocks)
        if (d.id == id) return QString::fromLatin1(d.title);
    return {};
}

// The docks a stored layout was saved with, kept beside it.
QByteArray dockList() {
    QStringList names;
    for (int id : DockIds::kAll) names << dockName(id);
    names.sort();
    return names.join(QLatin1Char(',')).toLatin1();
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

    mdi_ = new QMdiArea(this);
    mdi_->setAccessibleName(QStringLiteral("Views"));
    mdi_->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(mdi_);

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
            optionsKept_ = true;
            QTimer::singleShot(0, this, [this, optionsPath, why] {
                Prompt::current().warn(
                    this, QStringLiteral("The options file '%1' cannot be read (%2). The default "
                                         "options are used; the file is kept as it is.")
                              .arg(fromStd(optionsPath), fromStd(why)));
            });
            break;
    }
    action(QStringLiteral("CaptionName"))->setChecked(options_.showCameraName);
    action(QStringLiteral("CaptionEvent"))->setChecked(options_.showEvent);
    action(QStringLiteral("CaptionDateTime"))->setChecked(options_.showDateTime);

    controller_ = new ConnectionController(views_, options_,
                                           dataDir_ + "/" + model::ServerRegistry::kFileName, this);
    controller_->setWindow(this);
    connect(controller_, &ConnectionController::statusText, this, &CMainFrame::setStatus);
    QString error;
    controller_->loadServerList(&error);
    if (!error.isEmpty())
        QTimer::singleShot(0, this, [this, error] { Prompt::current().warn(this, error); });

    commands_ = new ServerCommands(*this);
    if (QAction* serverMenu = action(QStringLiteral("ServerMenu"))) commands_->fillMenu(serverMenu->menu());
    if (auto* tools = findChild<QToolBar*>(QStringLiteral("mainToolbar"))) {
        QAction* first = tools->actions().value(0);
        tools->insertAction(first, commands_->connectAllAction());
        tools->insertAction(first, commands_->disconnectAction());
        tools->insertSeparator(first);
    }
    setDockFactory(DockIds::kServer, [this] { return new CServerListPane(*this); });
    restoreLayouts();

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

CMainFrame::~CMainFrame() {
    // Connections first (their threads route frames into the views), then
    // the views.
    if (controller_) controller_->disconnectEverything();
    emit closingViews();
    for (CVeyraPane* v : views_.views()) closeView(v->slot());
}

void CMainFrame::startUp() {
    if (settings_.fullScreen()) toggleFullScreen();
    if (settings_.multiMonitor() && multiMonitorCommand) multiMonitorCommand();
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
        connect(dock, &QDockWidget::visibilityChanged, this, [this, id](bool visible) {
            if (visible) showDockContent(id);
        });
    }
    // The built-in arrangement: Server over Properties on the left, Clock
    // over Event on the right, PTZ, Search, Alarm and Map tabbed at the bottom.
    addDockWidget(Qt::LeftDockWidgetArea, docks_[DockIds::kServer]);
    splitDockWidget(docks_[DockIds::kServer], docks_[DockIds::kProperties], Qt::Vertical);
    addDockWidget(Qt::RightDockWidgetArea, docks_[DockIds::kClock]);
    splitDockWidget(docks_[DockIds::kClock], docks_[DockIds::kEvent], Qt::Vertical);
    addDockWidget(Qt::BottomDockWidgetArea, docks_[DockIds::kPtz]);
    tabifyDockWidget(docks_[DockIds::kPtz], docks_[DockIds::kSearch]);
    tabifyDockWidget(docks_[DockIds::kSearch], docks_[DockIds::kAlarm]);
    tabifyDockWidget(docks_[DockIds::kAlarm], docks_[DockIds::kMap]);
    docks_[DockIds::kPtz]->raise();
    resizeDocks({docks_[DockIds::kServer], docks_[DockIds::kClock]}, {220, 300}, Qt::Horizontal);
    resizeDocks({docks_[DockIds::kServer], docks_[DockIds::kProperties]}, {360, 180}, Qt::Vertical);
    resizeDocks({docks_[DockIds::kClock], docks_[DockIds::kEvent]}, {70, 470}, Qt::Vertical);
    resizeDocks({docks_[DockIds::kPtz]}, {190}, Qt::Vertical);
}

QDockWidget* CMainFrame::dock(int id) const {
    auto it = docks_.find(id);
    return it == docks_.end() ? nullptr : it->second;
}

void CMainFrame::setDockFactory(int id, std::function<QWidget*()> factory) {
    dockFactories_[id] = std::move(factory);
    QDockWidget* d = dock(id);
    if (d && d->isVisible() && !d->widget()) showDockContent(id);
}

QWidget* CMainFrame::dockContent(int id) const {
    QDockWidget* d = dock(id);
    return d ? d->widget() : nullptr;
}

void CMainFrame::raiseDock(int id) {
    if (QDockWidget* d = dock(id)) {
        d->show();
        d->raise();
    }
}

std::vector<model::ServerEntry*> CMainFrame::serverEntries() {
    std::vector<model::ServerEntry*> out;
    for (const auto& e : controller_->entries()) out.push_back(e.get());
    return out;
}

void CMainFrame::showDockContent(int id) {
    QDockWidget* d = dock(id);
    if (!d || d->widget()) return;
    auto it = dockFactories_.find(id);
    if (it == dockFactories_.end() || !it->second) return;  // not built yet: stays empty
    QWidget* content = it->second();
    if (!content) return;
    if (content->accessibleName().isEmpty()) content->setAccessibleName(dockTitle(id));
    d->setWidget(content);
}

void CMainFrame::restoreLayouts() {
    // The built-in arrangement is kept as "DefaultLayout" at every start;
    // "NormalLayout" (saved at exit) is applied when it holds the same docks.
    settings_.setLayout(QStringLiteral("DefaultLayout"), saveState());
    settings_.setLayout(QStringLiteral("DefaultLayoutDocks"), dockList());
    const QByteArray normal = settings_.layout(QStringLiteral("NormalLayout"));
    if (!normal.isEmpty() && settings_.layout(QStringLiteral("NormalLayoutDocks")) == dockList())
        restoreState(normal);
}

// ---------------------------------------------------------------- menus

QAction* CMainFrame::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::createMenus() {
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
    for (int id : DockIds::kAll) {
        QAction* toggle = docks_[id]->toggleViewAction();
        toggle->setText(dockTitle(id));
        toggle->setStatusTip(QStringLiteral("Show or hide the %1 dock").arg(dockTitle(id)));
        toggle->setObjectName(QStringLiteral("Toggle") + dockTitle(id));
        view->addAction(toggle);
        actions_[toggle->objectName()] = toggle;
    }
    view->addSeparator();
    add(view, QStringLiteral("ShowAll"), QStringLiteral("Show All"), [this] {
        for (auto& [id, d] : docks_)
            if (d->isHidden()) d->show();
    });
    add(view, QStringLiteral("HideAll"), QStringLiteral("Hide All"), [this] {
        for (auto& [id, d] : docks_) d->hide();
    });
    add(view, QStringLiteral("RestoreDefaultPosition"), QStringLiteral("Restore Default Position"),
        [this] { restoreState(settings_.layout(QStringLiteral("DefaultLayout"))); });
    view->addSeparator();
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
    add(screen, QStringLiteral("ScreenOriginal"), QStringLiteral("Original"), [this] {
        if (CVeyraPane* v = activeView()) v->paneMgr().setScreenMode(3);
    });
    add(screen, QStringLiteral("ScreenFull"), QStringLiteral("Full"), [this] {
        if (CVeyraPane* v = activeView()) v->paneMgr().setScreenMode(2);
    });
    view->addSeparator();
    QAction* fullScreen = add(view, QStringLiteral("FullScreen"), QStringLiteral("Full Screen"),
                              [this] { toggleFullScreen(); });
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    fullScreen->setCheckable(true);

    QToolBar* tools = addToolBar(QStringLiteral("Toolbar"));
    tools->setObjectName(QStringLiteral("mainToolbar"));
    tools->setAccessibleName(QStringLiteral("Toolbar"));
    tools->setIconSize(QSize(20, 20));
    QAction* toolbarToggle = tools->toggleViewAction();
    toolbarToggle->setText(QStringLiteral("&Toolbar"));
    view->addAction(toolbarToggle);
    QAction* statusToggle = add(view, QStringLiteral("StatusBar"), QStringLiteral("&Status Bar"),
                                [this](bool on) { statusBar()->setVisible(on); });
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);

    QMenu* toolsMenu = bar->addMenu(QStringLiteral("&Tools"));
    QAction* options = add(toolsMenu, QStringLiteral("Options"), QStringLiteral("&Options..."),
                           [this] { showOptions(); });
    options->setIcon(ui::icon(QStringLiteral("options")));
    fullScreen->setIcon(ui::icon(QStringLiteral("fullscreen")));
    tools->addAction(fullScreen);
    tools->addAction(options);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("About"), QStringLiteral("&About Veyra..."), [this] { showAbout(); });
}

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

void CMainFrame::toggleCaption(int which) {
    bool* flag = which == 0 ? &options_.showCameraName
                            : which == 1 ? &options_.showEvent : &options_.showDateTime;
    *flag = !*flag;
    if (!saveOptions()) *flag = !*flag;
    action(QStringLiteral("CaptionName"))->setChecked(options_.showCameraName);
    action(QStringLiteral("CaptionEvent"))->setChecked(options_.showEvent);
    action(QStringLiteral("CaptionDateTime"))->setChecked(options_.showDateTime);
    applyOptionsToViews();
}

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

void CMainFrame::applyOptionsToViews() {
    for (CVeyraPane* v : views_.views()) v->applyOptions();
    emit optionsApplied();
}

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
    message_->setAccessibleName(QStringLiteral("Status"));
    bar->addWidget(message_, 1);
    new StatusIndicators(bar);
}

void CMainFrame::setStatus(const QString& text) {
    message_->setText(text.isEmpty() ? QStringLiteral("Ready") : text);
}

void CMainFrame::showOptions() {
    COptionsDlg dialog(settings_, options_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const COptionsDlg::Changes changes = dialog.apply();
    if (changes.screenType)
        Prompt::current().inform(this, QStringLiteral("Restart the program to apply the changed screen type."));
    if (changes.any()) saveOptions();
    if (changes.color) applyOptionsToViews();
}

void CMainFrame::showAbout() {
    Prompt::current().inform(
        this, QStringLiteral("Veyra %1\nCentral monitoring of networked video recorders.")
                  .arg(QCoreApplication::applicationVersion()));
}

// ---------------------------------------------------------------- views

CVeyraPane* CMainFrame::createView(int kind, const QString& title, int monitor) {
    auto* view = new CVeyraPane(static_cast<CVeyraPane::Kind>(kind), *this);
    const int slot = views_.addView(view);
    if (slot < 0) {
        delete view;
        Prompt::current().inform(this, QStringLiteral("Any more can not create the pane."));
        return nullptr;
    }
    view->setSlot(slot);
    const bool hosted = monitor > 0 && hostView && hostView(monitor, view, title);
    QMdiSubWindow* sub = nullptr;
    if (!hosted) {
        sub = mdi_->addSubWindow(view);
        sub->setWindowTitle(title);
        sub->setAccessibleName(title);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        subWindows_[slot] = sub;
    }
    connect(view, &CVeyraPane::paneActivated, this, &CMainFrame::selectPane);
    // Full screen is the main window's: a view of a monitor frame has none.
    connect(view, &CVeyraPane::fullScreenRequested, this, [this, view] {
        if (view->monitorIndex() < 0) toggleFullScreen();
    });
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
    connect(view, &CVeyraPane::closeRequested, this, [this](int s) {
        CVeyraPane* v = views_.view(s);
        if (v && v->isSearchView()) closeView(s);
    });
    if (sub) {  // a view of a monitor frame shows in its tab
        if (mdi_->subWindowList().size() == 1)
            sub->showMaximized();
        else
            sub->show();
    }
    emit viewCreated(slot);
    return view;
}

void CMainFrame::closeView(int slot) {
    CVeyraPane* v = views_.view(slot);
    if (!v) return;
    if (soundView_ == slot) setSound(slot, false);
    {
        // The cameras of the view are shown nowhere from now on.
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        for (const auto& e : controller_->entries())
            for (model::CameraItem& c : e->cameras)
                if (c.viewIndex == slot) c = model::CameraItem{};
        views_.removeView(slot);
    }
    v->closeView();
    auto it = subWindows_.find(slot);
    if (it != subWindows_.end()) {
        QMdiSubWindow* sub = it->second;
        subWindows_.erase(it);
        sub->setWidget(nullptr);
        sub->deleteLater();
    } else if (unhostView) {
        unhostView(v);
    }
    delete v;
}

CVeyraPane* CMainFrame::activeView() const { return views_.view(views_.activeView); }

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
            if (v->audioPane() < 0)
                setSound(viewSlot, false);
            else if (viewChanged)
                setSound(viewSlot, true);
        }
    }
    views_.activeMap = -1;
    emit activePaneChanged(viewSlot, paneIndex);
}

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

void CMainFrame::toggleFullScreen() {
    fullScreen_ = !fullScreen_;
    settings_.setFullScreen(fullScreen_);
    // The bars' layouts change places: the full-screen one is applied and the
    // current one kept for the way back.
    const QByteArray other = settings_.layout(QStringLiteral("FullScreenLayout"));
    settings_.setLayout(QStringLiteral("FullScreenLayout"), saveState());
    if (fullScreen_) {
        normalGeometry_ = geometry();
        statusBar()->hide();
        if (!other.isEmpty()) restoreState(other);
        showFullScreen();
    } else {
        if (!other.isEmpty()) restoreState(other);
        statusBar()->setVisible(action(QStringLiteral("StatusBar"))->isChecked());
        showNormal();
        showMaximized();
    }
    action(QStringLiteral("FullScreen"))->setChecked(fullScreen_);
}

// ---------------------------------------------------------------- shutdown

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (mayClose_) {
        event->accept();
        return;
    }
    event->ignore();
    if (shutdownStep()) {
        finishShutdown();
        mayClose_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool CMainFrame::shutdownStep() {
    if (!closing_) {
        closing_ = true;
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
        progress_->setRange(0, 0);
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setAccessibleName(QStringLiteral("Shutting down"));
    }
    auto showProgress = [this](const QString& title, const QString& text) {
        progress_->setWindowTitle(title);
        if (progressText_ != text) {
            progressText_ = text;
            progress_->setLabelText(text);
        }
        progress_->show();
    };
    auto again = [this] { QTimer::singleShot(50, this, &QWidget::close); };

    if (controller_->isConnectAllRunning()) {
        showProgress(QStringLiteral("Veyra"), QStringLiteral("Shutting down"));
        controller_->stopConnectAll();
        again();
        return false;
    }
    controller_->clearReconnectFlags();
    if (model::ServerEntry* e = controller_->connectingEntry()) {
        showProgress(QStringLiteral("Disconnecting Server..."),
                     QStringLiteral("Disconnecting server [%1]").arg(fromStd(e->name())));
        if (SocketClient* command = e->session().command()) command->stop();
        again();
        return false;
    }
    progress_->hide();
    // Its own timer would show it again over the question, which it blocks.
    progress_->reset();
    if (askOnExit_ &&
        Prompt::current().ask(this, QStringLiteral("Do you want to exit?")) == Prompt::Answer::kNo) {
        closing_ = false;
        controller_->setClosing(false);
        controller_->restoreFlags(flagsSnapshot_);
        haveSnapshot_ = false;
        return false;
    }
    return true;
}

void CMainFrame::finishShutdown() {
    settings_.setMultiMonitor(multiMonitor_);
    if (fullScreen_) {
        toggleFullScreen();
        settings_.setFullScreen(true);
    }
    emit shuttingDown();
    controller_->disconnectEverything();
    emit closingViews();
    for (CVeyraPane* v : views_.views()) closeView(v->slot());
    settings_.setLayout(QStringLiteral("NormalLayout"), saveState());
    settings_.setLayout(QStringLiteral("NormalLayoutDocks"), dockList());
    settings_.sync();
}
