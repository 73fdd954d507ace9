#pragma once

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "shell/CMonitorManager.h"
#include "model/MonitorRules.h"

class CMainFrame;
class CMultiMonitorDlg;
class CVeyraPane;
class QAction;
class QMenu;
class QWidget;

// The monitor frames of the main window: the View menu's "MultiMonitor"
// submenu ("Monitor 2".."Monitor 10", "Show All", "Hide All"), one frame per
// secondary monitor with its live view, the choice of the monitor for new
// search views and map frames, the multi-monitor flag, and what follows
// screens that come and go.
//
// User-interface thread.
class MonitorsPart : public QObject {
    Q_OBJECT

  public:
    explicit MonitorsPart(CMainFrame& main);
    ~MonitorsPart() override;

    // The part of a main window (null before installMonitors).
    static MonitorsPart* of(const CMainFrame& main);

    CMonitorManager& monitors() { return monitors_; }
    QMenu* menu() const { return menu_; }
    // "Monitor k" (2..10), "Show All", "Hide All".
    QAction* monitorAction(int k) const;
    QAction* showAllAction() const { return showAll_; }
    QAction* hideAllAction() const { return hideAll_; }

    // The frame of monitor index i (0..8 for monitors 2..10), or null.
    CMultiMonitorDlg* frame(int monitorIndex) const;
    // The open frames in monitor order.
    std::vector<CMultiMonitorDlg*> openFrames() const;

    // "Monitor k": opens its frame, or closes it when it is open.
    void toggleMonitor(int k);
    void showAll();
    void hideAll();
    // Closes a frame: its views emptied and closed, its map frames closed,
    // then the frame itself.
    void closeFrame(int monitorIndex);

    // Where a new window goes: -1 cancelled, 0 the main window, k the frame
    // listed at k. Asks only when there is more than one monitor and the
    // multi-monitor flag is on.
    int chooseMonitor(QWidget* parent);
    // The Select Monitor dialog; tests replace it. Its result as chooseMonitor's.
    std::function<int(QWidget* parent, const QStringList& entries)> selectDialog;

    void updateEnabling();

  private:
    bool openFrame(int monitorIndex);
    void keepMainOnMonitorZero();
    void monitorsChanged();
    bool hostView(int position, CVeyraPane* view, const QString& title);
    void unhostView(QWidget* window);
    void tabActivated(QWidget* window, int kind, int slot);
    void tabCloseRequested(QWidget* window, int kind, int slot);
    model::MonitorRules::OpenFrames openMask() const;

    CMainFrame& main_;
    CMonitorManager monitors_;
    QMenu* menu_ = nullptr;
    std::array<QAction*, model::MonitorRules::kFrames> monitorActions_{};
    QAction* showAll_ = nullptr;
    QAction* hideAll_ = nullptr;
    std::array<CMultiMonitorDlg*, model::MonitorRules::kFrames> frames_{};
    std::array<QString, model::MonitorRules::kFrames> screenOf_{};  // the screen each frame covers
    bool shuttingDown_ = false;
    bool closingFrame_ = false;  // closeFrame runs
};

// Installs the monitor frames into the main window (one call from its constructor).
void installMonitors(CMainFrame& main);
