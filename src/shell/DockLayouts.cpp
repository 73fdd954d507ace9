/*
 * Arranges the main window's docks, and saves and restores their layout through the settings. The
 * window's first Show event, caught by the event filter, triggers the restore; later Resize events
 * repeat it for a short time. Each layout is stored as two values, the window state and the list
 * of docks it was made with, and the user's layout is used at start only if that list still
 * matches.
 */
#include "shell/DockLayouts.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QStringList>
#include <algorithm>

#include "model/DockIds.h"
#include "shell/AppSettings.h"

namespace {

const QString kDefaultLayout = QStringLiteral("DefaultLayout");
const QString kNormalLayout = QStringLiteral("NormalLayout");

QString docksKey(const QString& layout) { return layout + QStringLiteral("Docks"); }

}  // namespace

DockLayouts::DockLayouts(QMainWindow& window, AppSettings& settings,
                         const std::map<int, QDockWidget*>& docks)
    : QObject(&window), window_(window), settings_(settings), docks_(docks) {
    window_.installEventFilter(this);
}

// Sorted, so the order of kAll does not matter. Adding or removing a dock changes the list, and a
// user layout saved before that is then ignored at start.
QByteArray DockLayouts::dockList() {
    QStringList names;
    for (int id : DockIds::kAll) names << QStringLiteral("dock-%1").arg(id);
    names.sort();
    return names.join(QLatin1Char(',')).toLatin1();
}

DockLayouts::Sizes DockLayouts::sizesFor(QSize size) {
    // The columns take what their contents need on a large screen and a
    // share of a small one; the wall gets the rest.
    Sizes s;
    // Integer percentages kept within limits. A 1500 pixel wide window gives left 180 and right
    // 315; at 1920 both reach their upper limits, 190 and 332.
    s.left = std::clamp(size.width() * 12 / 100, 170, 190);
    s.right = std::clamp(size.width() * 21 / 100, 250, 332);
    s.clock = 64;
    s.tabs = std::clamp(size.height() * 32 / 100, 220, 330);
    return s;
}

// Needs each dock id used below to be in docks_, as at() throws for a missing one.
void DockLayouts::arrange(QSize size) {
    auto dock = [this](int id) { return docks_.at(id); };
    QDockWidget* server = dock(DockIds::kServer);
    QDockWidget* properties = dock(DockIds::kProperties);
    QDockWidget* clock = dock(DockIds::kClock);
    QDockWidget* event = dock(DockIds::kEvent);
    QDockWidget* ptz = dock(DockIds::kPtz);
    for (const auto& [id, d] : docks_) {
        d->setFloating(false);
        d->show();
    }
    window_.setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    window_.addDockWidget(Qt::LeftDockWidgetArea, server);
    window_.splitDockWidget(server, properties, Qt::Vertical);
    window_.addDockWidget(Qt::RightDockWidgetArea, clock);
    window_.splitDockWidget(clock, event, Qt::Vertical);
    // PTZ, Search, Alarm and Map share one place below the event list, each
    // at the size of its controls: no strip across the whole window.
    window_.splitDockWidget(event, ptz, Qt::Vertical);
    window_.tabifyDockWidget(ptz, dock(DockIds::kSearch));
    window_.tabifyDockWidget(dock(DockIds::kSearch), dock(DockIds::kAlarm));
    window_.tabifyDockWidget(dock(DockIds::kAlarm), dock(DockIds::kMap));
    ptz->raise();

    const Sizes s = sizesFor(size);
    const int height = std::max(size.height(), 400);
    window_.resizeDocks({server, clock}, {s.left, s.right}, Qt::Horizontal);
    window_.resizeDocks({server, properties}, {height * 55 / 100, height * 45 / 100}, Qt::Vertical);
    // The event list gets what clock and tabs leave, but at least 120. At height 900 that is 900 -
    // 64 - 288 = 548; at 400 it would be 116, so 120 is used.
    window_.resizeDocks({clock, event, ptz}, {s.clock, std::max(height - s.clock - s.tabs, 120), s.tabs},
                        Qt::Vertical);
}

bool DockLayouts::apply(const QByteArray& state) {
    // On an empty or refused state nothing is remembered, and an earlier layout that is still
    // settling stays in force.
    if (state.isEmpty() || !window_.restoreState(state)) return false;
    settling_ = state;
    settle_.start();
    return true;
}

bool DockLayouts::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show && !restored_) {
            // Show events come again whenever the window is hidden and shown; only the first may
            // restore, or the user's changes since then would be lost.
            restored_ = true;
            restoreAtStart();
        } else if (event->type() == QEvent::Resize && !settling_.isEmpty()) {
            // The window reached another size soon after: the layout again,
            // at this size.
            if (settle_.isValid() && settle_.elapsed() < kSettleMs)
                window_.restoreState(settling_);
            else
                settling_.clear();
        }
    }
    // The base class returns false, so the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void DockLayouts::restoreAtStart() {
    // Saved before the user's layout is applied; the other way round, that layout would be
    // recorded as the default.
    settings_.setLayout(kDefaultLayout, window_.saveState());
    settings_.setLayout(docksKey(kDefaultLayout), dockList());
    const QByteArray normal = settings_.layout(kNormalLayout);
    if (!normal.isEmpty() && settings_.layout(docksKey(kNormalLayout)) == dockList()) apply(normal);
}

void DockLayouts::restoreDefault() {
    // Falls back to building the arrangement anew when no default is stored or the window refuses
    // it.
    if (!apply(settings_.layout(kDefaultLayout))) arrange(window_.size());
    // A restored state can hide docks, so they are shown explicitly and PTZ is brought to the
    // front.
    for (const auto& [id, d] : docks_) d->show();
    docks_.at(DockIds::kPtz)->raise();
}

void DockLayouts::saveAtExit() {
    settings_.setLayout(kNormalLayout, window_.saveState());
    settings_.setLayout(docksKey(kNormalLayout), dockList());
}
