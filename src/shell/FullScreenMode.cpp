#include "shell/FullScreenMode.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "shell/AppSettings.h"
#include "shell/DockLayouts.h"
#include "ui/Style.h"

namespace {

const QString kFullScreenLayout = QStringLiteral("FullScreenLayout");

}  // namespace

FullScreenMode::FullScreenMode(QMainWindow& window, AppSettings& settings, DockLayouts& docks)
    : QObject(&window), window_(window), settings_(settings), docks_(docks) {
    action_ = new QAction(QStringLiteral("Full Screen"), this);
    action_->setObjectName(QStringLiteral("FullScreen"));
    action_->setShortcut(QKeySequence(Qt::Key_F11));
    action_->setCheckable(true);
    action_->setIcon(ui::icon(QStringLiteral("fullscreen")));
    connect(action_, &QAction::triggered, this, [this] { toggle(); });
    escape_ = new QAction(QStringLiteral("Leave Full Screen"), this);
    escape_->setObjectName(QStringLiteral("LeaveFullScreen"));
    escape_->setShortcut(QKeySequence(Qt::Key_Escape));
    escape_->setEnabled(false);
    connect(escape_, &QAction::triggered, this, [this] {
        if (on_) toggle();
    });
    // The window's own actions keep their shortcuts while the menu bar is
    // hidden.
    window_.addAction(action_);
    window_.addAction(escape_);
}

void FullScreenMode::toggle() {
    on_ = !on_;
    settings_.setFullScreen(on_);
    if (on_)
        enter();
    else
        leave();
    action_->setChecked(on_);
    escape_->setEnabled(on_);
}

void FullScreenMode::enter() {
    normalRect_ = window_.geometry();
    wasMaximized_ = window_.isMaximized();
    // The layouts change places: the current one is kept for the way back.
    const QByteArray fullScreen = settings_.layout(kFullScreenLayout);
    settings_.setLayout(kFullScreenLayout, window_.saveState());
    window_.menuBar()->hide();
    window_.statusBar()->hide();
    if (viewsFollow) viewsFollow(true);
    if (fullScreen.isEmpty()) {
        // The first time: the video alone.
        for (QDockWidget* d : window_.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) d->hide();
        for (QToolBar* t : window_.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            if (window_.toolBarArea(t) != Qt::NoToolBarArea) t->hide();
    }
    window_.showFullScreen();
    if (!fullScreen.isEmpty()) docks_.apply(fullScreen);
}

void FullScreenMode::leave() {
    const QByteArray normal = settings_.layout(kFullScreenLayout);
    // What showed in full screen is the full-screen layout from now on.
    settings_.setLayout(kFullScreenLayout, window_.saveState());
    window_.menuBar()->show();
    window_.statusBar()->setVisible(!statusBarWanted || statusBarWanted());
    if (viewsFollow) viewsFollow(false);
    window_.showNormal();
    if (normalRect_.isValid()) window_.setGeometry(normalRect_);
    if (wasMaximized_) window_.showMaximized();
    // At the window's own size again (the layout waits for the resize).
    if (!normal.isEmpty()) docks_.apply(normal);
}
