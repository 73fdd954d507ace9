#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>
#include <array>

#include "display/PaneLayoutState.h"
#include "display/PaneRenderer.h"

class CPane;
class CPaneLayoutMgr;

// The child window that owns and arranges the video panes of one view: 98
// panes of one renderer kind, a page of them in an N x N grid (1..8) or a
// custom layout, paging, one selected pane. User-interface thread only;
// decoding threads reach the panes' frame paths through `pane`.
class CPaneMgr : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPaneCount = 98;

    // Makes the 98 panes. When the fast renderer is wanted, a trial pane
    // tries it first; when it cannot be had (the reason goes to standard
    // output) every pane is a GDI pane. `factory` replaces the program's
    // renderer factory (tests).
    explicit CPaneMgr(bool directDrawWanted, QWidget* parent = nullptr,
                      PaneRendererFactory factory = {});
    ~CPaneMgr() override;

    CPane* pane(int index) const;
    // The first selected pane by index, or null.
    CPane* selectedPane() const;
    bool usesDirectDraw() const { return directDraw_; }

    // Shows `layout` (1..8: N x N; 9 + k: custom layout k) from pane `first`
    // (-1: the same layout once more pages on within the first 16 panes,
    // another layout starts at 0). False, with nothing changed, for a layout
    // that is not valid or a first pane below -1. A change lays the page out
    // and emits layoutChanged.
    bool setLayout(int layout, int first);
    int layout() const { return state_.layout(); }
    int previousLayout() const { return state_.previousLayout(); }
    int firstPane() const { return state_.firstPane(); }
    int pageSize() const { return state_.pageSize(); }
    int pageNumber() const { return state_.pageNumber(); }
    int pageCount() const { return state_.pageCount(); }
    void nextPage();
    void previousPage();
    void setMaximumGrid(int grid) { state_.setMaximumGrid(grid); }
    int maximumGrid() const { return state_.maximumGrid(); }
    // The owner's custom layouts (kept by the owner), or null.
    void setCustomLayouts(const CPaneLayoutMgr* layouts);

    // For all 98 panes.
    void setCameraNameColor(const QColor& color);
    void setShowCameraName(bool on);
    void setShowEvent(bool on);
    void setShowDateTime(bool on);
    void setScreenMode(int mode);
    void setSelectable(bool on);

  signals:
    void paneClicked(int paneIndex);
    void paneDoubleClicked(int paneIndex);
    void paneContextMenu(int paneIndex, const QPoint& globalPos);
    // After every change of layout or page.
    void layoutChanged(int layout, int firstPane);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void makePanes(RendererKind kind, const PaneRendererFactory& factory);
    void layOut();
    void onPaneClicked(int paneIndex);
    void applyChange(display::PaneLayoutState::Change change);

    std::array<CPane*, kPaneCount> panes_{};  // children; user-interface thread
    bool directDraw_ = false;
    display::PaneLayoutState state_{kPaneCount};
};
