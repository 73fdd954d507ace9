/*
 * Runs one monitor's frame window, whose tabs hold windows that belong to others. The tab widget,
 * the tab order and the window list run in parallel, so one index names the same tab in all three,
 * and adding or taking out a window must change them together. Clicks on tabs are turned from an
 * index into window, kind and slot and sent on as signals. Closing a tab or the frame only emits a
 * request here; whoever receives it does the work.
 */
#include "shell/CMultiMonitorDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QRect>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/Style.h"

namespace {

QIcon tabIcon(CMultiMonitorDlg::Kind kind) {
    switch (kind) {
        case CMultiMonitorDlg::Kind::kLive:
            return ui::icon(QStringLiteral("live-view"));
        case CMultiMonitorDlg::Kind::kSearch:
            return ui::icon(QStringLiteral("search"));
        case CMultiMonitorDlg::Kind::kMap:
            return ui::icon(QStringLiteral("map-frame"));
    }
    // A kind outside the three cases gets an empty icon.
    return {};
}

}  // namespace

CMultiMonitorDlg::CMultiMonitorDlg(int monitorIndex, QWidget* parent)
    : QDialog(parent, Qt::Window), monitorIndex_(monitorIndex) {
    const QString title = QString::fromStdString(model::MonitorRules::caption(monitorIndex));
    setWindowTitle(title);
    setAccessibleName(title);
    // The object name counts from 2: index 0 gives "monitorFrame2", index 8 gives
    // "monitorFrame10".
    setObjectName(QStringLiteral("monitorFrame%1").arg(monitorIndex + 2));
    setModal(false);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setAccessibleName(QStringLiteral("Monitor tabs"));
    tabs_->setIconSize(QSize(16, 16));
    tabs_->setDocumentMode(true);
    tabs_->setTabsClosable(true);
    layout->addWidget(tabs_);

    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Qt reports index -1 when the last tab goes. While removeTab runs the signal is dropped
        // too, as removeTab announces the current tab itself afterwards.
        if (removing_ || index < 0 || index >= order_.size()) return;
        const model::MonitorTabs::Tab tab = order_.tabs()[static_cast<size_t>(index)];
        emit tabActivated(windows_[static_cast<size_t>(index)], tab.kind, tab.slot);
    });
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (index < 0 || index >= order_.size()) return;
        const model::MonitorTabs::Tab tab = order_.tabs()[static_cast<size_t>(index)];
        emit tabCloseRequested(windows_[static_cast<size_t>(index)], tab.kind, tab.slot);
    });
}

CMultiMonitorDlg::~CMultiMonitorDlg() = default;

int CMultiMonitorDlg::addTab(QWidget* window, const QString& caption, Kind kind, int slot) {
    const int index = order_.add(kind, slot);
    // Both lists must be filled before the tab widget gets the page: the first page added becomes
    // current at once, and the currentChanged handler then reads them.
    windows_.emplace_back(window);
    connect(window, &QObject::destroyed, this, [this, window] { forget(window); });
    const int at = tabs_->addTab(window, tabIcon(kind), caption);
    tabs_->setTabToolTip(at, caption);
    // A live view goes with its frame only: its tab has no close button.
    if (kind == Kind::kLive)
        if (QTabBar* bar = tabs_->tabBar())
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (QWidget* button = bar->tabButton(at, side)) button->hide();
    return index;
}

void CMultiMonitorDlg::setTabCaption(QWidget* window, const QString& caption) {
    const int index = find(window);
    if (index < 0) return;
    tabs_->setTabText(index, caption);
    tabs_->setTabToolTip(index, caption);
}

int CMultiMonitorDlg::removeTab(QWidget* window) {
    const int index = find(window);
    if (index < 0) return -1;
    // Copied first, because the entry goes with the next call while its kind and slot are still
    // needed as the key.
    const model::MonitorTabs::Tab tab = order_.tabs()[static_cast<size_t>(index)];
    order_.remove(tab.kind, tab.slot);
    windows_.erase(windows_.begin() + index);
    // Without this, a window added again later would have two connections to forget.
    disconnect(window, &QObject::destroyed, this, nullptr);
    removing_ = true;
    tabs_->removeTab(index);
    removing_ = false;
    // The window stays its owner's: out of the tab widget, without a parent.
    if (window && window->parentWidget()) {
        // QTabWidget leaves a removed page as a child of its inner stack, so the frame would
        // delete it on its own destruction.
        window->hide();
        window->setParent(nullptr);
    }
    // The tab that takes the place becomes the active window.
    const int current = tabs_->currentIndex();
    if (current >= 0 && current < order_.size()) {
        const model::MonitorTabs::Tab now = order_.tabs()[static_cast<size_t>(current)];
        emit tabActivated(windows_[static_cast<size_t>(current)], now.kind, now.slot);
    }
    return index;
}

int CMultiMonitorDlg::tabIndexOf(QWidget* window) const {
    return find(window);
}

QWidget* CMultiMonitorDlg::windowAt(int tabIndex) const {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(windows_.size())) return nullptr;
    return windows_[static_cast<size_t>(tabIndex)];
}

int CMultiMonitorDlg::find(QWidget* window) const {
    if (!window) return -1;
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] == window) return static_cast<int>(i);
    return -1;
}

// Called while the window is being destroyed, so the pointer serves only as an address to compare.
void CMultiMonitorDlg::forget(QWidget* window) {
    const int index = find(window);
    if (index < 0) return;
    const model::MonitorTabs::Tab tab = order_.tabs()[static_cast<size_t>(index)];
    order_.remove(tab.kind, tab.slot);
    windows_.erase(windows_.begin() + index);
}

void CMultiMonitorDlg::placeOn(const QRect& rect, QScreen* screen) {
    if (screen) {
        // The native window handle may not exist before the first show; create() makes it so that
        // the screen can be set before the geometry.
        if (!windowHandle()) create();
        if (QWindow* handle = windowHandle()) handle->setScreen(screen);
    }
    setGeometry(rect);
}

// QDialog would take Escape as reject and Enter as a click on its default button.
void CMultiMonitorDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            event->accept();  // neither closes the frame
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CMultiMonitorDlg::closeEvent(QCloseEvent* event) {
    // The main window closes the frame, after its windows.
    event->ignore();
    tabs_->hide();
    emit closeRequested(monitorIndex_);
}
