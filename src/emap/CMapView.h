#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

#include "emap/MapGeometry.h"
#include "emap/MapThumbnailInput.h"

class CMapBaseItem;
class CMapFrame;
class CMapThumbnailWnd;

// The picture area of a map frame: the picture (centred when smaller than
// the area, scrolled when larger), the items over it, the video windows at
// their places and the thumbnail in the top-right corner. Items are dragged
// with the mouse (out of the area: removed), dropped from the server tree,
// chosen and moved with the keyboard (Tab or Page Up/Down choose, arrows
// move, Delete removes, Enter opens, the menu key shows the item's menu).
class CMapView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit CMapView(CMapFrame& frame, QWidget* parent = nullptr);

    // A new picture (null: none): the scroll position goes back to 0, the
    // origin, scroll ranges and thumbnail follow.
    void setPicture(const QImage& picture);
    // Drag and selection forgotten (the items changed).
    void resetInteraction();

    const MapGeometry::Layout& layout() const { return layout_; }
    QPoint scrollPosition() const;
    void setScrollPosition(const QPoint& position);
    QPoint toPicture(const QPoint& window) const;
    QPoint toWindow(const QPoint& picture) const;
    CMapThumbnailWnd* thumbnail() const { return thumbnail_; }

    CMapBaseItem* itemAt(const QPoint& window) const;
    CMapBaseItem* selectedItem() const { return selected_; }
    void setSelectedItem(CMapBaseItem* item);
    // The icon rectangle of an item, in window coordinates.
    QRect itemRect(const CMapBaseItem& item) const;

    // Places the video windows at their picture positions (hidden when wholly
    // left of or above the area); called after scrolling and layout changes.
    void placeVideoWindows();
    // While a video window is maximised there are no scroll bars.
    void setVideoMaximised(bool maximised);
    // Origin, scroll ranges and thumbnail again (size or picture changed).
    void relayout();
    // The options' camera-name colour: the pressed item's texts, the video
    // windows' camera names.
    QColor highlightColor() const;

  signals:
    // The chosen item changed (the direction toolbar follows).
    void selectionChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void paintItem(QPainter& p, const CMapBaseItem& item, const QPoint& at, bool highlighted);
    void thumbnailCommand(MapThumbnailInput::Command command);
    void updateThumbnail();
    void selectNext(bool forward);
    void describeSelection();

    CMapFrame& frame_;
    QImage picture_;
    MapGeometry::Layout layout_;
    CMapThumbnailWnd* thumbnail_ = nullptr;
    QImage thumbnailPicture_;
    bool videoMaximised_ = false;

    CMapBaseItem* selected_ = nullptr;  // chosen by click or keyboard
    CMapBaseItem* pressed_ = nullptr;   // being pressed or dragged
    QPoint grabOffset_;                 // cursor minus the item's corner (picture pixels)
    QPoint pressPos_;
    QPoint dragPos_;  // window point of the cursor while dragging
    bool dragging_ = false;
    bool panning_ = false;
    QPoint lastPan_;
};
