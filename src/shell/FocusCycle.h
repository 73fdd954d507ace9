#pragma once

#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QWidget;

// F6 and Shift+F6: the keyboard focus goes round the wall and the docks, one
// stop each (the wall's selected pane, the server tree, the event list, ...),
// so that every part of the main window is reached without a mouse. Tab
// moves within a stop.
//
// User-interface thread.
class FocusCycle : public QObject {
    Q_OBJECT

  public:
    // `stops` gives the stops in order, each the widget that takes the focus
    // (or a container whose first focusable widget takes it); hidden ones and
    // docks behind another tab are skipped.
    FocusCycle(QMainWindow& window, std::function<std::vector<QWidget*>()> stops);

    void next() { move(+1); }
    void previous() { move(-1); }

    // The widget in `stop` that takes the focus: an item view first (a tree,
    // a list), else the first widget that Tab reaches; null when none.
    static QWidget* focusTarget(QWidget* stop);

  private:
    void move(int step);

    QMainWindow& window_;
    std::function<std::vector<QWidget*>()> stops_;
};
