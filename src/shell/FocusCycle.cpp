/*
 * Two window-level shortcuts step the keyboard focus round a list of stops, fetched afresh at each
 * key press. Stops that cannot take the focus now are dropped, then the one holding it is located
 * and its neighbour's focusTarget receives it. No position is stored, so a click elsewhere changes
 * where the next step starts.
 */
#include "shell/FocusCycle.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMainWindow>

namespace {

// Shown and on screen: a dock behind another tab stays "visible", moved off
// the window.
bool shown(QWidget* w) {
    if (!w || !w->isVisible()) return false;
    // A dock moved to x = -500 with width 300 ends left of 0, misses the window's rectangle and
    // counts as hidden.
    const QRect inWindow(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return inWindow.intersects(w->window()->rect());
}

bool takesTab(QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

}  // namespace

FocusCycle::FocusCycle(QMainWindow& window, std::function<std::vector<QWidget*>()> stops)
    : QObject(&window), window_(window), stops_(std::move(stops)) {
    auto* forward = new QAction(QStringLiteral("Next Pane"), this);
    forward->setObjectName(QStringLiteral("NextPane"));
    forward->setShortcut(QKeySequence(Qt::Key_F6));
    connect(forward, &QAction::triggered, this, &FocusCycle::next);
    auto* back = new QAction(QStringLiteral("Previous Pane"), this);
    back->setObjectName(QStringLiteral("PreviousPane"));
    back->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(back, &QAction::triggered, this, &FocusCycle::previous);
    window_.addAction(forward);
    window_.addAction(back);
}

QWidget* FocusCycle::focusTarget(QWidget* stop) {
    if (!shown(stop)) return nullptr;
    if (takesTab(stop)) return stop;
    for (QAbstractItemView* view : stop->findChildren<QAbstractItemView*>())
        if (takesTab(view)) return view;
    // The focus chain is a ring through the whole window, so widgets outside the stop are passed
    // over and the walk ends back at it.
    for (QWidget* w = stop->nextInFocusChain(); w && w != stop; w = w->nextInFocusChain())
        if (stop->isAncestorOf(w) && takesTab(w)) return w;
    return nullptr;
}

void FocusCycle::move(int step) {
    std::vector<QWidget*> stops;
    for (QWidget* s : stops_())
        if (focusTarget(s)) stops.push_back(s);
    if (stops.empty()) return;
    const int n = int(stops.size());
    QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (focus && (focus == stops[size_t(i)] || stops[size_t(i)]->isAncestorOf(focus))) at = i;
    // With no stop focused, forward starts at the first and back at the last. C++ remainders can
    // be negative, hence the added n: n = 4, at = 0, step = -1 gives (-1 + 4) % 4 = 3.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    if (QWidget* target = focusTarget(stops[size_t(next)])) target->setFocus(Qt::ShortcutFocusReason);
}
