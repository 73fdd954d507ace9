#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "display/ViewTable.h"
#include "emap/MapContext.h"
#include "shell/ConnectionController.h"
#include "shell/ViewArea.h"
#include "model/PaneOptions.h"

class AppSettings;
class CVeyraPane;
class DockLayouts;
class NoticeBanner;
class FullScreenMode;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressDialog;
class ServerCommands;
class SoundOutput;

// The main window: the frame with its menus, toolbar, status bar and the
// eight docks, the area of the video and map windows, and the view table.
// It wires the parts together and holds no protocol logic and no media:
// connections are the controller's, video the views'.
class CMainFrame : public QMainWindow, public MapContext {
    Q_OBJECT

  public:
    // `dataDir` holds serverList.ini, options.ini, pane.txt, snapshots and
    // recordings.
    CMainFrame(AppSettings& settings, std::string dataDir, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows the window over the primary screen's free area, maximised; the
    // docks take their stored places once it is shown.
    void showOnScreen();
    // The start-up after the window is shown: full screen and monitors as
    // last time, the automatic connection.
    void startUp();

    ConnectionController& controller() { return *controller_; }
    model::PaneOptions& options() { return options_; }
    QDockWidget* dock(int id) const;
    QAction* action(const QString& name) const;

    void setDockFactory(int id, std::function<QWidget*()> factory);

    // Views. A new view in the next free slot (a QMdiSubWindow titled
    // `title`), or null after "Any more can not create the pane.".
    // `monitor` k >= 1: a tab of the monitor frame listed at k (see
    // `hostView`); the main window when it cannot take it.
    CVeyraPane* createView(int kind, const QString& title, int monitor = 0);
    void closeView(int slot);

    // Monitors (the monitors part fills the hooks). The multi-monitor flag,
    // written to "MultiMon"/"Use" at exit.
    bool multiMonitor() const { return multiMonitor_; }
    void setMultiMonitor(bool on) { multiMonitor_ = on; }
    // The start-up runs it when "MultiMon"/"Use" was on at the last exit.
    std::function<void()> multiMonitorCommand;
    // Where a new window goes: -1 cancels, 0 the main window, k >= 1 the
    // monitor frame listed at k. Empty: the main window.
    std::function<int(QWidget* parent)> chooseMonitor;
    // Puts a new view into monitor frame k as a tab; false when it cannot.
    std::function<bool(int monitor, CVeyraPane* view, const QString& title)> hostView;
    // Takes a view out of its monitor frame before it is deleted.
    std::function<void(CVeyraPane* view)> unhostView;
    CVeyraPane* activeView() const;
    // The active view and pane; the old pane loses its selection mark.
    void selectPane(int viewSlot, int paneIndex);

    void toggleFullScreen();
    bool isFullScreenMode() const;

    // ViewContext
    ViewTable& viewTable() override { return views_; }
    model::ServerEntry* entryById(int id) override;
    model::ServerEntry* entryByName(const std::string& name) override;
    const model::PaneOptions& paneOptions() const override { return options_; }
    bool setDeinterlace(bool on) override;
    std::string captureFolder() const override { return dataDir_; }
    std::string customLayoutsFile() const override { return dataDir_ + "/pane.txt"; }
    SoundOutput& soundOutput() override { return *sound_; }
    void setSound(int viewSlot, bool on) override;
    bool soundOn() const override { return soundOn_; }
    int soundView() const override { return soundView_; }
    void fillPaneSubmenu(QMenu* menu) override;
    void extendPaneMenu(QMenu* menu, CVeyraPane& view, int paneIndex) override {
        for (const auto& extension : paneMenuExtensions_) extension(menu, view, paneIndex);
    }
    // A part's commands for one pane of a view's context menu.
    void addPaneMenuExtension(std::function<void(QMenu*, CVeyraPane&, int)> extension) {
        paneMenuExtensions_.push_back(std::move(extension));
    }
    void notify(const QString& text) override;
    // The notice over the views (tests read its text).
    NoticeBanner* notice() const { return notice_; }
    QString statusText() const;

    // MapContext
    std::vector<model::ServerEntry*> serverEntries() override;
    QMdiArea* mdiArea() const override { return mdi_; }
    void activateMapFrame(int mapSlot, int viewSlot = -1) override;
    // A dock's content, made the first time the dock is shown. Parts of the
    // program register theirs (setDockFactory); a dock without one stays empty.
    QWidget* dockContent(int id) const override;
    // The dock's content, made now if it was not yet (the dock stays as it is).
    QWidget* makeDockContent(int id);
    AppSettings& settings() { return settings_; }
    void raiseDock(int id) override;

    // Saves options.ini, telling the user when it cannot be written.
    bool saveOptions();
    // options.ini from options_; false with the reason in *why.
    bool writeOptions(std::string* why);
    // Applies the options' caption switches and colour to the views.
    void applyOptionsToViews();

    bool isClosing() const { return closing_; }
    // Without the question "Do you want to exit?" (a screenshot run).
    void setAskOnExit(bool ask) { askOnExit_ = ask; }
    ServerCommands& serverCommands() { return *commands_; }

  signals:
    void viewCreated(int slot);
    void activePaneChanged(int viewSlot, int paneIndex);
    // The sound switch changed (map video windows follow it).
    void soundChanged(int viewSlot, bool on);
    // The exit is confirmed: the connections end next (the parts send what
    // the recorders are to hear before, such as the search stop).
    void shuttingDown();
    // Shutdown or destruction: the views and map frames close next.
    void closingViews();
    // The options' captions or colour changed and the views took them (the
    // map windows follow).
    void optionsApplied();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void createDocks();
    void createMenus();
    void createStatusBar();
    void showDockContent(int id);
    void toggleCaption(int which);
    void showOptions();
    void showAbout();
    void setStatus(const QString& text);
    bool shutdownStep();  // true when the window may close now
    void finishShutdown();

    AppSettings& settings_;
    const std::string dataDir_;
    std::vector<std::function<void(QMenu*, CVeyraPane&, int)>> paneMenuExtensions_;
    model::PaneOptions options_;
    bool optionsKept_ = false;  // options.ini could not be read: it is not written over
    ViewTable views_;
    std::unique_ptr<SoundOutput> sound_;
    ConnectionController* controller_ = nullptr;
    ServerCommands* commands_ = nullptr;
    ViewArea* mdi_ = nullptr;
    QLabel* message_ = nullptr;
    NoticeBanner* notice_ = nullptr;
    std::map<int, QDockWidget*> docks_;
    DockLayouts* dockLayouts_ = nullptr;
    FullScreenMode* fullScreen_ = nullptr;
    std::map<int, std::function<QWidget*()>> dockFactories_;
    std::map<QString, QAction*> actions_;
    std::map<int, QMdiSubWindow*> subWindows_;  // view slot -> its window
    bool soundOn_ = false;
    int soundView_ = -1;
    bool multiMonitor_ = false;

    // Shutdown: the close request repeats itself while workers end.
    bool closing_ = false;
    bool mayClose_ = false;
    bool askOnExit_ = true;
    bool haveSnapshot_ = false;
    std::map<int, ConnectionController::Flags> flagsSnapshot_;
    QProgressDialog* progress_ = nullptr;
    QString progressText_;
};
