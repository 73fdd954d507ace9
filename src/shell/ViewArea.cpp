#include "shell/ViewArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

namespace {

// The area keeps room for its tab bar by the bar's size hint, also while the
// bar is hidden: a hidden bar's tabs are made to take no height.
const QString kFlatTabs = QStringLiteral("QTabBar::tab { height: 0px; min-height: 0px; padding: 0px; "
                                         "margin: 0px; border: none; font-size: 1px; }");

}  // namespace

ViewArea::ViewArea(QWidget* parent) : QMdiArea(parent) {
    setAccessibleName(QStringLiteral("Views"));
    setViewMode(QMdiArea::TabbedView);
    setDocumentMode(true);
    setTabsMovable(true);
    tabs_ = findChild<QTabBar*>();
    if (tabs_) {
        tabs_->setAutoHide(true);
        tabs_->setAccessibleName(QStringLiteral("Windows"));
        tabs_->installEventFilter(this);
    }
    // A tab bar's style applies to the tabs it has: set again as windows
    // come and go (they are the viewport's children).
    viewport()->installEventFilter(this);
    fitTabBar();
}

bool ViewArea::eventFilter(QObject* watched, QEvent* event) {
    const bool tabsChanged =
        (watched == tabs_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) ||
        (watched == viewport() &&
         (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved));
    if (tabsChanged) QTimer::singleShot(0, this, &ViewArea::fitTabBar);
    return QMdiArea::eventFilter(watched, event);
}

void ViewArea::fitTabBar() {
    if (!tabs_ || fitting_) return;
    fitting_ = true;
    const bool hidden = tabs_->count() < 2;  // what the bar's auto-hide does
    tabs_->setStyleSheet(QString());
    if (hidden) tabs_->setStyleSheet(kFlatTabs);
    // A tab's close button has a height of its own.
    if (tabsClosable() == hidden) setTabsClosable(!hidden);
    // The area places its tab bar when it is resized; a hidden bar keeps no
    // room.
    QResizeEvent resize(size(), size());
    QCoreApplication::sendEvent(this, &resize);
    if (hidden) setViewportMargins(0, 0, 0, 0);
    if (!hidden && closable) {
        // The tabs stand in the windows' order.
        const QList<QMdiSubWindow*> windows = subWindowList(QMdiArea::CreationOrder);
        const auto side = static_cast<QTabBar::ButtonPosition>(
            tabs_->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabs_));
        for (int i = 0; i < windows.size() && i < tabs_->count(); ++i)
            if (!closable(windows[i]))
                if (QWidget* button = tabs_->tabButton(i, side)) {
                    tabs_->setTabButton(i, side, nullptr);
                    button->deleteLater();
                }
    }
    // The windows fill the viewport that is left.
    for (QMdiSubWindow* sub : subWindowList())
        if (sub->isMaximized()) sub->resize(viewport()->size());
    fitting_ = false;
}
