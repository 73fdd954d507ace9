/*
 * Creates a fixed set of panes up front and afterwards only moves, shows or hides them. Layout and
 * page requests go to `state_`, and `applyChange` turns a real change into a new arrangement
 * followed by the signal. `layOut` places the current page and hides the other panes; it also runs
 * on each non-empty resize. Pane clicks come in through `onPaneClicked`, which keeps the selection
 * single before passing them on.
 */
#include "display/CPaneMgr.h"

#include <QPainter>
#include <QResizeEvent>
#include <cstdio>

#include "display/CPane.h"
#include "display/CPaneLayoutMgr.h"
#include "display/PaneGrid.h"

CPaneMgr::CPaneMgr(bool directDrawWanted, QWidget* parent, PaneRendererFactory factory)
    : QWidget(parent) {
    // Qt no longer clears the background with this attribute, so `paintEvent` has to fill the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Video panes"));
    if (!factory) factory = &makePaneRenderer;
    directDraw_ = directDrawWanted;
    if (directDraw_) {
        // The trial pane: one fast renderer made and started.
        std::string whyNot;
        if (!factory(RendererKind::DirectDraw, &whyNot)) {
            printf("CPaneMgr::CPaneMgr DirectDraw unavailable (%s), using GDI\n", whyNot.c_str());
            fflush(stdout);
            directDraw_ = false;
        }
    }
    makePanes(directDraw_ ? RendererKind::DirectDraw : RendererKind::Gdi, factory);
    if (directDraw_) {
        // A pane that could not have the fast renderer fell back on its own:
        // every pane of a manager draws the same way, so all become GDI.
        for (CPane* p : panes_)
            if (!p->isDirectDraw()) directDraw_ = false;
        if (!directDraw_) {
            printf("CPaneMgr::CPaneMgr DirectDraw failed for a pane, using GDI for all\n");
            fflush(stdout);
            // `makePanes` overwrites the slots, so the old panes must go first; otherwise they
            // would live on as hidden children until the manager itself dies.
            for (CPane*& p : panes_) {
                delete p;
                p = nullptr;
            }
            makePanes(RendererKind::Gdi, factory);
        }
    }
    layOut();
}

CPaneMgr::~CPaneMgr() = default;

void CPaneMgr::makePanes(RendererKind kind, const PaneRendererFactory& factory) {
    for (int i = 0; i < kPaneCount; ++i) {
        auto* p = new CPane(i, kind, this, factory);
        // An explicitly hidden child stays hidden when its parent is shown, so no pane appears
        // before `layOut` has given it a place.
        p->hide();
        connect(p, &CPane::clicked, this, &CPaneMgr::onPaneClicked);
        connect(p, &CPane::doubleClicked, this, &CPaneMgr::paneDoubleClicked);
        connect(p, &CPane::contextMenuRequested, this, &CPaneMgr::paneContextMenu);
        panes_[size_t(i)] = p;
    }
}

CPane* CPaneMgr::pane(int index) const {
    if (index < 0 || index >= kPaneCount) return nullptr;
    return panes_[size_t(index)];
}

CPane* CPaneMgr::selectedPane() const {
    for (CPane* p : panes_)
        if (p->isSelected()) return p;
    return nullptr;
}

// A valid request that changes nothing also returns true, but then there is no new arrangement and
// no signal.
bool CPaneMgr::setLayout(int layout, int first) {
    const auto change = state_.setLayout(layout, first);
    applyChange(change);
    return change != display::PaneLayoutState::Change::kInvalid;
}

void CPaneMgr::nextPage() {
    applyChange(state_.nextPage());
}

void CPaneMgr::previousPage() {
    applyChange(state_.previousPage());
}

// The panes are arranged before the signal goes out, so a receiver that looks at them finds the
// new page.
void CPaneMgr::applyChange(display::PaneLayoutState::Change change) {
    if (change != display::PaneLayoutState::Change::kChanged) return;
    layOut();
    emit layoutChanged(state_.layout(), state_.firstPane());
}

void CPaneMgr::setCustomLayouts(const CPaneLayoutMgr* layouts) {
    state_.setCustomLayouts(layouts);
    // A custom layout that is gone falls back to the default grid.
    if (state_.pageSize() == 0) setLayout(display::PaneLayoutState::kDefaultLayout, 0);
}

void CPaneMgr::layOut() {
    // Without an area nothing can be placed; `resizeEvent` calls again once there is one.
    if (width() <= 0 || height() <= 0) return;
    const int layout = state_.layout();
    const CustomPaneLayout* custom = nullptr;
    if (layout > CPaneLayoutMgr::kMaxGridLayout) {
        custom = state_.customLayouts() ? state_.customLayouts()->customLayout(layout) : nullptr;
        if (!custom) return;
    }
    const auto placements =
        display::layoutPage(width(), height(), layout, state_.firstPane(), custom, kPaneCount);
    // Marks the panes of this page so that the rest can be hidden. A 2 x 2 grid from pane 4 shows
    // panes 4 to 7 and hides 0 to 3 and 8 to 97.
    std::array<bool, kPaneCount> placed{};
    for (const auto& pl : placements) {
        CPane* p = panes_[size_t(pl.pane)];
        p->setNoLeftBorder(pl.noLeftBorder);
        p->setNoTopBorder(pl.noTopBorder);
        p->setGeometry(pl.rect.x, pl.rect.y, pl.rect.width, pl.rect.height);
        p->show();
        p->update();
        placed[size_t(pl.pane)] = true;
    }
    for (int i = 0; i < kPaneCount; ++i)
        if (!placed[size_t(i)]) panes_[size_t(i)]->hide();
}

// The clicked pane's own selection state is read here, not set. Only a click that leaves it
// selected clears the others; the signal is sent either way.
void CPaneMgr::onPaneClicked(int paneIndex) {
    CPane* clicked = pane(paneIndex);
    if (clicked && clicked->isSelected())
        for (CPane* p : panes_)
            if (p != clicked && p->isSelected()) p->setSelected(false);
    emit paneClicked(paneIndex);
}

void CPaneMgr::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void CPaneMgr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!event->size().isEmpty()) layOut();
}

// Like the setters below, this reaches hidden panes too, so paging needs no further update.
void CPaneMgr::setCameraNameColor(const QColor& color) {
    for (CPane* p : panes_)
        p->setCameraNameColor(color);
}

void CPaneMgr::setShowCameraName(bool on) {
    for (CPane* p : panes_)
        p->setShowCameraName(on);
}

void CPaneMgr::setShowEvent(bool on) {
    for (CPane* p : panes_)
        p->setShowEvent(on);
}

void CPaneMgr::setShowDateTime(bool on) {
    for (CPane* p : panes_)
        p->setShowDateTime(on);
}

void CPaneMgr::setScreenMode(int mode) {
    for (CPane* p : panes_)
        p->setScreenMode(mode);
}

void CPaneMgr::setSelectable(bool on) {
    for (CPane* p : panes_)
        p->setSelectable(on);
}
