#pragma once

#include <QImage>
#include <QWidget>

#include "emap/MapGeometry.h"
#include "emap/MapThumbnailInput.h"

// The overview of a map picture larger than its frame: the whole picture 150
// pixels wide in the frame's top-right corner, with a red frame around the
// part that is visible. Dragging the red frame moves the view; a click
// centres the view there.
class CMapThumbnailWnd : public QWidget {
    Q_OBJECT

  public:
    explicit CMapThumbnailWnd(QWidget* parent = nullptr);

    // The picture, scaled to the thumbnail's size (null: none).
    void setPicture(const QImage& picture);
    void setViewRect(const MapGeometry::Rect& rect);
    MapGeometry::Rect viewRect() const { return view_; }

  signals:
    // The map frame moves its view by the distance, or centres it on the
    // point (thumbnail pixels).
    void scrollRequested(MapThumbnailInput::Command command);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
    MapGeometry::Rect view_;
    MapThumbnailInput input_;
};
