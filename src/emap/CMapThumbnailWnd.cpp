/*
 * Draws the reduced map picture with a red frame around the visible part and turns mouse actions
 * into scroll requests. The owner supplies the picture and the view rectangle; presses, moves and
 * releases go through a MapThumbnailInput, and its resulting command is emitted for the owner to
 * carry out. The red frame therefore moves when the owner sets a new view rectangle, not by the
 * mouse itself.
 */
#include "emap/CMapThumbnailWnd.h"

#include <QMouseEvent>
#include <QPainter>

CMapThumbnailWnd::CMapThumbnailWnd(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Map overview"));
    setObjectName(QStringLiteral("mapThumbnail"));
    setCursor(Qt::PointingHandCursor);
    hide();
}

void CMapThumbnailWnd::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void CMapThumbnailWnd::setViewRect(const MapGeometry::Rect& rect) {
    if (rect == view_) return;
    view_ = rect;
    update();
}

void CMapThumbnailWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull()) {
        p.fillRect(rect(), QColor(44, 70, 112));
        return;
    }
    p.drawImage(0, 0, picture_);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel larger than its given size, hence the -1 on both
    // sides.
    if (view_.width > 0 && view_.height > 0)
        p.drawRect(view_.x, view_.y, view_.width - 1, view_.height - 1);
}

void CMapThumbnailWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    // Whether the press hit the red frame is settled here, once, and handed to the input along
    // with the point.
    const bool inside = view_.contains(p.x(), p.y());
    input_.press(p.x(), p.y(), inside);
    if (inside) setCursor(Qt::ClosedHandCursor);
}

void CMapThumbnailWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const auto command = input_.move(p.x(), p.y(), rect().contains(p));
    if (command.kind != MapThumbnailInput::Command::Kind::kNone) emit scrollRequested(command);
}

void CMapThumbnailWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    setCursor(Qt::PointingHandCursor);
    const auto command = input_.release(p.x(), p.y(), rect().contains(p));
    if (command.kind != MapThumbnailInput::Command::Kind::kNone) emit scrollRequested(command);
}
