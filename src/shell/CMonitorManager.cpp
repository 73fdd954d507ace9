/*
 * Keeps a snapshot of the screen list and replaces it only when a fresh reading differs.
 * Construction takes the first reading without a signal. After that, screen signals, setSource and
 * outside callers all go through refresh, the one place that emits monitorsChanged. Readings come
 * from source_, so the lookups by number or name work the same over real screens and over a
 * supplied list.
 */
#include "shell/CMonitorManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

CMonitorManager::CMonitorManager(QObject* parent)
    : CMonitorManager(&CMonitorManager::applicationScreens, parent) {
    followApplicationScreens();
}

CMonitorManager::CMonitorManager(Source source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {
    if (source_) monitors_ = source_();
}

// `out` may be null to ask only whether monitor n exists; on false it is left untouched.
bool CMonitorManager::rect(int n, QRect* out) const {
    const Monitor* m = monitor(n);
    if (!m) return false;
    if (out) *out = m->geometry;
    return true;
}

// The pointer goes into monitors_, so it holds only until a refresh replaces the list.
const CMonitorManager::Monitor* CMonitorManager::monitor(int n) const {
    if (n < 0 || n >= count()) return nullptr;
    return &monitors_[static_cast<size_t>(n)];
}

int CMonitorManager::indexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (monitors_[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

void CMonitorManager::refresh() {
    std::vector<Monitor> now = source_ ? source_() : std::vector<Monitor>{};
    // The comparison covers names, geometry and order, so a new primary screen counts as a change.
    // When one event queues several refreshes, the later ones find nothing new and stay silent.
    if (now == monitors_) return;
    monitors_ = std::move(now);
    emit monitorsChanged();
}

void CMonitorManager::setSource(Source source) {
    source_ = std::move(source);
    refresh();
}

std::vector<CMonitorManager::Monitor> CMonitorManager::applicationScreens() {
    std::vector<Monitor> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) list.push_back({primary->name(), primary->geometry()});
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) list.push_back({s->name(), s->geometry()});
    return list;
}

void CMonitorManager::followApplicationScreens() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The application's list settles after its signals: read it once the
    // event loop runs again.
    auto later = [this] { QTimer::singleShot(0, this, &CMonitorManager::refresh); };
    connect(app, &QGuiApplication::screenAdded, this, [this, later](QScreen* s) {
        // Geometry signals belong to each screen, so a newcomer needs its own connection.
        watchScreen(s);
        later();
    });
    connect(app, &QGuiApplication::screenRemoved, this, later);
    connect(app, &QGuiApplication::primaryScreenChanged, this, later);
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
}

void CMonitorManager::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this,
            [this] { QTimer::singleShot(0, this, &CMonitorManager::refresh); });
}
