#include "shell/CChildFrame.h"

#include <QCloseEvent>
#include <QTimer>

#include "display/CVeyraPane.h"

CChildFrame::CChildFrame(CVeyraPane* view, const QString& title, QWidget* parent)
    : QMdiSubWindow(parent), view_(view) {
    setWidget(view);
    setWindowTitle(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The window goes with its view, which the main window removes.
    event->ignore();
    if (!view_ || !view_->isSearchView()) return;
    // Not from inside this window's own close: the view's removal deletes it.
    QPointer<CVeyraPane> view = view_;
    QTimer::singleShot(0, this, [view] {
        if (view) emit view->closeRequested(view->slot());
    });
}
