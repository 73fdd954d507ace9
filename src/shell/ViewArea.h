#pragma once

#include <QMdiArea>
#include <functional>

class QTabBar;

// The area of the main window's views and maps: one at a time, each a tab.
// The tab bar shows only while there are two or more, and then takes its
// room; a single window fills the whole area.
//
// User-interface thread.
class ViewArea : public QMdiArea {
    Q_OBJECT

  public:
    explicit ViewArea(QWidget* parent = nullptr);

    QTabBar* tabBar() const { return tabs_; }
    // Whether a window's tab has a close button (the live view's has none:
    // its close is ignored). Empty: every tab has one.
    std::function<bool(QMdiSubWindow*)> closable;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A hidden tab bar takes no room, a shown one its own.
    void fitTabBar();

    QTabBar* tabs_ = nullptr;
    bool fitting_ = false;
};
