#pragma once

#include <QMdiSubWindow>
#include <QPointer>

#include "display/CVeyraPane.h"

// The window of a live or search view among the main window's views (one
// tab each). Closing it closes a search view (through the view's own close
// request, which ends the search); the live view stays: its close is ignored.
// Activating it makes its view the main window's active view (the main
// window listens to the area's activation).
//
// User-interface thread.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

  public:
    CChildFrame(CVeyraPane* view, const QString& title, QWidget* parent = nullptr);

    CVeyraPane* view() const { return view_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QPointer<CVeyraPane> view_;
};
