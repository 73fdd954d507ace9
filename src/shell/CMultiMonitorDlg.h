#pragma once

#include <QDialog>
#include <vector>

#include "model/MonitorRules.h"

class QRect;
class QScreen;
class QTabWidget;

// The frame of one secondary monitor: a window that covers its screen,
// captioned "Monitor[%d]", with one tab widget holding live views, search
// views and map frames of the main window's view table. Each tab knows its
// window, its kind and its slot; a window's tab index is its place in the
// tab order, kept true when a tab goes.
//
// Enter and Escape do nothing; closing the window (its close button, the
// window manager) hides the tabs and asks the main window, through
// `closeRequested`, to close the frame, which empties and frees its windows
// first.
//
// User-interface thread.
class CMultiMonitorDlg : public QDialog {
    Q_OBJECT

  public:
    using Kind = model::MonitorTabs::Kind;

    explicit CMultiMonitorDlg(int monitorIndex, QWidget* parent = nullptr);
    ~CMultiMonitorDlg() override;

    // 0..8 for monitors 2..10.
    int monitorIndex() const { return monitorIndex_; }
    QString caption() const { return windowTitle(); }
    QTabWidget* tabWidget() const { return tabs_; }

    // Adds a tab for a window at the end; its tab index.
    int addTab(QWidget* window, const QString& caption, Kind kind, int slot);
    void setTabCaption(QWidget* window, const QString& caption);
    // Takes the window's tab out (the window stays the caller's); the tab
    // index it had, or -1 when the window is not here.
    int removeTab(QWidget* window);
    int tabIndexOf(QWidget* window) const;
    QWidget* windowAt(int tabIndex) const;
    const model::MonitorTabs& tabs() const { return order_; }
    std::vector<int> viewSlots() const { return order_.viewSlots(); }
    std::vector<int> mapSlots() const { return order_.mapSlots(); }

    // Covers the rectangle (a monitor's), on `screen` when there is one.
    void placeOn(const QRect& rect, QScreen* screen);

    // Escape: nothing.
    void reject() override {}

  signals:
    void closeRequested(int monitorIndex);
    // The tab of the window became the current one.
    void tabActivated(QWidget* window, Kind kind, int slot);
    // The close button of the window's tab.
    void tabCloseRequested(QWidget* window, Kind kind, int slot);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    int find(QWidget* window) const;
    // A window deleted while in its tab: the tab widget dropped the tab.
    void forget(QWidget* window);

    const int monitorIndex_;
    QTabWidget* tabs_ = nullptr;
    model::MonitorTabs order_;
    std::vector<QWidget*> windows_;  // in tab order, beside order_
    bool removing_ = false;
};
