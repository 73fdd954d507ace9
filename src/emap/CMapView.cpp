/*
 * Draws the map picture with its icons and labels in a scrolling viewport and turns mouse,
 * keyboard and drop input into calls on the map frame, which supplies the items and video windows.
 * layout_ and the scroll position tie viewport pixels to picture pixels, so relayout has to run
 * after a change of picture, viewport size or videoMaximised_. Scrolling from the bars, panning,
 * keys and thumbnail ends in scrollContentsBy, which places the video windows and thumbnail
 * afresh. selected_ and pressed_ are bare pointers to the frame's items; resetInteraction drops
 * both.
 */
#include "emap/CMapView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

#include "display/CVeyraPane.h"
#include "emap/CMapFrame.h"
#include "emap/CMapPane.h"
#include "emap/CMapThumbnailWnd.h"
#include "emap/MapItemLook.h"
#include "model/ServerItemDrag.h"
#include "model/PaneOptions.h"
#include "ui/Style.h"

namespace {

constexpr int kIcon = MapGeometry::kIconSize;
const QColor kBackColor(44, 70, 112);

// A server tree item that can go onto a map: its entry, type and number.
struct DroppedItem {
    int entryId = -1;
    MapItemType type = MapItemType::kCamera;
    int number = 0;
};

// Gives nothing for null data, a foreign format, data that does not decode or a kind that has no
// map item. The drag handlers use it as their test for acceptance, so the pointer's feedback and
// the drop follow the same rule.
std::optional<DroppedItem> droppedItem(const QMimeData* mime) {
    const QString format = QString::fromLatin1(model::ServerItemDrag::kMime);
    if (!mime || !mime->hasFormat(format)) return std::nullopt;
    const auto drag = model::ServerItemDrag::decode(mime->data(format).toStdString());
    if (!drag) return std::nullopt;
    DroppedItem d;
    d.entryId = drag->entryId;
    d.number = drag->index;
    switch (drag->kind) {
        case model::ServerItemDrag::kCamera:
            d.type = MapItemType::kCamera;
            break;
        case model::ServerItemDrag::kAlarmIn:
            d.type = MapItemType::kAlarmIn;
            break;
        case model::ServerItemDrag::kAlarmOut:
            d.type = MapItemType::kAlarmOut;
            break;
        default:
            return std::nullopt;  // groups and servers add nothing
    }
    return d;
}

// The lowest byte is red and the third is blue, the reverse of Qt's own QRgb order. 0xFF8040 gives
// red 0x40, green 0x80 and blue 0xFF.
QColor colorOf(uint32_t rgb) {
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

const char* typeText(MapItemType type) {
    // There is no default label, so a compiler can warn when a new type lacks a case. A value
    // outside the list falls through to the alarm output text.
    switch (type) {
        case MapItemType::kCamera:
            return "Camera";
        case MapItemType::kAlarmIn:
            return "Alarm input";
        case MapItemType::kAlarmOut:
            break;
    }
    return "Alarm output";
}

}  // namespace

CMapView::CMapView(CMapFrame& frame, QWidget* parent) : QAbstractScrollArea(parent), frame_(frame) {
    setAccessibleName(QStringLiteral("Map"));
    setObjectName(QStringLiteral("mapView"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is held, so mouseMoveEvent has just
    // item drags and panning to deal with.
    viewport()->setMouseTracking(false);
    // paintEvent fills the whole viewport itself, so a background fill by Qt would be wasted.
    viewport()->setAutoFillBackground(false);
    // contextMenuEvent uses the event's position as a viewport position, which holds only while no
    // frame shifts the viewport inside the widget.
    setFrameShape(QFrame::NoFrame);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // As a child of the viewport the thumbnail is placed in viewport pixels and is deleted with
    // it.
    thumbnail_ = new CMapThumbnailWnd(viewport());
    connect(thumbnail_, &CMapThumbnailWnd::scrollRequested, this, &CMapView::thumbnailCommand);
}

// A null picture is allowed and leaves the thumbnail empty as well. The view returns to the
// top-left corner and loses its selection and any drag, even if the new picture has the same size.
void CMapView::setPicture(const QImage& picture) {
    picture_ = picture;
    thumbnailPicture_ = QImage();
    if (!picture_.isNull()) {
        const int h = MapGeometry::thumbnailHeight(picture_.width(), picture_.height());
        // A very wide, flat picture could round to a height of zero, and scaling to that would
        // give a null image; one pixel is the least.
        thumbnailPicture_ = picture_.scaled(MapGeometry::kThumbnailWidth, std::max(h, 1),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    thumbnail_->setPicture(thumbnailPicture_);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    resetInteraction();
    relayout();
    viewport()->update();
}

// Drops both item pointers without touching the items, so it also serves when they are about to
// go. The signal comes last, so its receivers already find the selection empty.
void CMapView::resetInteraction() {
    const bool changed = selected_ != nullptr;
    selected_ = nullptr;
    pressed_ = nullptr;
    dragging_ = false;
    panning_ = false;
    describeSelection();
    viewport()->update();
    if (changed) emit selectionChanged();
}

QPoint CMapView::scrollPosition() const {
    // An axis that does not scroll counts as 0, and so do both while a video is maximised. The
    // bars keep their own values meanwhile, so the earlier view can return when the video shrinks.
    return {layout_.horizontal.scrolls && !videoMaximised_ ? horizontalScrollBar()->value() : 0,
            layout_.vertical.scrolls && !videoMaximised_ ? verticalScrollBar()->value() : 0};
}

// Positions beyond the picture are allowed, since each axis is clamped to the current layout. A
// changed value reaches scrollContentsBy through the scroll bar, so callers need no repaint of
// their own.
void CMapView::setScrollPosition(const QPoint& position) {
    horizontalScrollBar()->setValue(MapGeometry::clampScroll(position.x(), layout_.horizontal));
    verticalScrollBar()->setValue(MapGeometry::clampScroll(position.y(), layout_.vertical));
}

// Uses the same origin and scroll position as toWindow, so a point taken one way and back stays
// put. The picture is drawn unscaled, so distances are equal in both systems.
QPoint CMapView::toPicture(const QPoint& w) const {
    const QPoint s = scrollPosition();
    return {MapGeometry::toPicture(w.x(), layout_.originX, s.x()),
            MapGeometry::toPicture(w.y(), layout_.originY, s.y())};
}

QPoint CMapView::toWindow(const QPoint& p) const {
    const QPoint s = scrollPosition();
    return {MapGeometry::toWindow(p.x(), layout_.originX, s.x()),
            MapGeometry::toWindow(p.y(), layout_.originY, s.y())};
}

void CMapView::relayout() {
    // Showing or hiding a scroll bar changes the area: the layout is made
    // again until it holds (twice at most in practice).
    for (int round = 0; round < 3; ++round) {
        const QSize area = viewport()->size();
        // Measured afresh in each round, because the bars set below may have taken space from the
        // viewport or given it back.
        layout_ =
            MapGeometry::layout(picture_.width(), picture_.height(), area.width(), area.height());
        const Qt::ScrollBarPolicy policy =
            videoMaximised_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        setHorizontalScrollBarPolicy(policy);
        setVerticalScrollBarPolicy(policy);
        QScrollBar* h = horizontalScrollBar();
        QScrollBar* v = verticalScrollBar();
        // A range of 0 to 0 is what makes an as-needed bar disappear. Otherwise the overflow is
        // the largest scroll value, reached when the picture's far edge meets the viewport's.
        h->setRange(0, layout_.horizontal.scrolls ? layout_.horizontal.overflow : 0);
        h->setPageStep(std::max(1, layout_.horizontal.page));
        v->setRange(0, layout_.vertical.scrolls ? layout_.vertical.overflow : 0);
        v->setPageStep(std::max(1, layout_.vertical.page));
        // An unchanged viewport means layout_ was computed for the size now in force. The limit of
        // three rounds stops bars that keep appearing and vanishing from looping forever.
        if (viewport()->size() == area) break;
    }
    updateThumbnail();
    placeVideoWindows();
    viewport()->update();
}

void CMapView::updateThumbnail() {
    const auto place = MapGeometry::thumbnailPlacement(layout_, picture_.width(), picture_.height(),
                                                       viewport()->width());
    // No placement means the layout calls for no overview; a maximised video fills the viewport
    // and would be covered by it.
    if (!place || videoMaximised_) {
        thumbnail_->hide();
        return;
    }
    thumbnail_->setGeometry(place->x, place->y, place->width, place->height);
    const QPoint s = scrollPosition();
    thumbnail_->setViewRect(MapGeometry::thumbnailViewRect(
        s.x(), s.y(), viewport()->width(), viewport()->height(), picture_.width(),
        picture_.height(), place->width, place->height));
    thumbnail_->show();
    // Keeps the thumbnail above its sibling widgets in the viewport.
    thumbnail_->raise();
}

void CMapView::thumbnailCommand(MapThumbnailInput::Command command) {
    const MapGeometry::Scroll now{scrollPosition().x(), scrollPosition().y()};
    // Starts from the current position, so a command that is neither a move nor a centring leaves
    // the view where it is.
    MapGeometry::Scroll next = now;
    if (command.kind == MapThumbnailInput::Command::Kind::kMove)
        next = MapGeometry::scrollByThumbnail(now, command.x, command.y, layout_, picture_.width());
    else if (command.kind == MapThumbnailInput::Command::Kind::kCentre)
        next = MapGeometry::centreByThumbnail(command.x, command.y, viewport()->width(),
                                              viewport()->height(), layout_, picture_.width());
    setScrollPosition({next.x, next.y});
}

// Child widgets do not follow the painted picture, so this must run after every scroll and layout
// change. A maximised window fills the viewport and keeps its picture position for later.
void CMapView::placeVideoWindows() {
    for (CMapPane* w : frame_.videoWindows()) {
        if (w->isMaximised()) {
            w->setGeometry(viewport()->rect());
            w->show();
            continue;
        }
        const QPoint at = toWindow(w->picturePosition());
        w->move(at);
        // Hides a window that lies wholly beyond the left or top edge. One 352 wide at x = -353
        // gives -1 and is hidden; at -352 it gives 0 and stays shown. Beyond the right and bottom
        // edges the viewport's clipping is enough.
        w->setVisible(at.x() + w->width() >= 0 && at.y() + w->height() >= 0);
    }
}

void CMapView::setVideoMaximised(bool maximised) {
    // Set before the layout, since relayout reads it for the scroll bar policy, the thumbnail and
    // the scroll position.
    videoMaximised_ = maximised;
    relayout();
}

QRect CMapView::itemRect(const CMapBaseItem& item) const {
    return QRect(toWindow(QPoint(item.x, item.y)), QSize(kIcon, kIcon));
}

// Only the icon's square counts as a hit, not the labels beside and above it. The result is null
// over empty map.
CMapBaseItem* CMapView::itemAt(const QPoint& window) const {
    // The last drawn lies on top.
    const auto& views = frame_.itemViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (itemRect(*it->item).contains(window)) return it->item;
    return nullptr;
}

// Null clears the selection. The accessible description is renewed even for the same item, as its
// state may have changed, but the signal goes out only when the selection really differs.
void CMapView::setSelectedItem(CMapBaseItem* item) {
    const bool changed = item != selected_;
    selected_ = item;
    describeSelection();
    viewport()->update();
    if (changed) emit selectionChanged();
}

void CMapView::describeSelection() {
    const CMapFrame::ItemView* v = selected_ ? frame_.itemView(selected_) : nullptr;
    if (!v) {
        setAccessibleDescription(QString());
        return;
    }
    const bool camera = v->item->type() == MapItemType::kCamera;
    const QString state = camera
                              ? (v->active ? QStringLiteral("on line") : QStringLiteral("off line"))
                              : (v->active ? QStringLiteral("active") : QStringLiteral("inactive"));
    // Item numbers count from 0 and are spoken from 1, so an unnamed camera 0 on a server called
    // Gate reads "Camera 1 of Gate, off line". The four texts go in with a single arg call, so a
    // name that contains "%3" is not taken for a placeholder.
    setAccessibleDescription(
        QStringLiteral("%1 %2 of %3, %4")
            .arg(QString::fromLatin1(typeText(v->item->type())),
                 v->name.isEmpty() ? QString::number(v->item->number + 1) : v->name, v->server,
                 state));
}

QColor CMapView::highlightColor() const {
    return colorOf(frame_.highlightColor());
}

// ---------------------------------------------------------------- painting

void CMapView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), kBackColor);
    const QPoint s = scrollPosition();
    if (!picture_.isNull()) {
        // Draws only the visible part, starting at the scroll position. When the picture is
        // smaller than the viewport, the background filled before shows around it.
        p.drawImage(QPoint(layout_.originX, layout_.originY), picture_,
                    QRect(s, viewport()->size()));
    } else if (frame_.currentMap() && !frame_.currentMap()->picturePath.empty()) {
        p.setPen(Qt::white);
        p.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("No Image"));
    }
    for (const CMapFrame::ItemView& v : frame_.itemViews()) {
        QPoint at = toWindow(QPoint(v.item->x, v.item->y));
        const bool held = v.item == pressed_;
        // During a drag the item's stored position is untouched and only its drawing follows the
        // pointer. With a grab offset of (10, 8) and the pointer at (200, 120), the icon is drawn
        // at (190, 112).
        if (held && dragging_) at = dragPos_ - grabOffset_;
        if (at.x() + kIcon < 0 || at.y() + kIcon < 0) continue;
        paintItem(p, *v.item, at, held);
    }
}

void CMapView::paintItem(QPainter& p, const CMapBaseItem& item, const QPoint& at,
                         bool highlighted) {
    const CMapFrame::ItemView* v = frame_.itemView(&item);
    if (!v) return;
    QFont font = p.font();
    font.setPointSizeF(8);
    p.setFont(font);
    const QFontMetrics fm(font);

    // The server's name sits directly above the icon, and the item's name begins two pixels to its
    // right, a quarter of the way down.
    const QRect serverRect(at.x(), at.y() - fm.height(), fm.horizontalAdvance(v->server) + 2,
                           fm.height());
    const QRect nameRect(at.x() + kIcon + 2, at.y() + kIcon / 4, fm.horizontalAdvance(v->name) + 2,
                         fm.height());
    const auto drawText = [&](const QRect& r, const QString& t) {
        if (t.isEmpty()) return;
        if (highlighted) {
            p.fillRect(r, highlightColor());
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, t);
            // Difference with white inverts what was just drawn: the black text turns white, and a
            // yellow highlight (255, 255, 0) turns blue (0, 0, 255). The normal mode must come
            // back afterwards, or the icon and the next label would be blended too.
            p.setCompositionMode(QPainter::CompositionMode_Difference);
            p.fillRect(r, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            return;
        }
        // Black text with a light halo, readable on any floor plan.
        QPainterPath path;
        // A path's text is placed by its baseline, hence the added ascent.
        path.addText(r.left() + 1, r.top() + fm.ascent(), font, t);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The halo goes first, because half of the stroke's width lies inside the letters and
        // would thin them if drawn over the fill.
        p.strokePath(path, QPen(QColor(255, 255, 255, 170), 2.5));
        p.fillPath(path, Qt::black);
        p.setRenderHint(QPainter::Antialiasing, false);
    };
    drawText(serverRect, v->server);
    const int image = MapItemLook::imageIndex(item, v->active);
    const QIcon icon = ui::icon(QString::fromStdString(MapItemLook::iconName(item.type(), image)));
    icon.paint(&p, QRect(at, QSize(kIcon, kIcon)));
    drawText(nameRect, v->name);
    if (&item == selected_ && hasFocus()) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // drawRect puts its right and bottom lines one pixel beyond the rectangle, so these uneven
        // numbers give a frame two pixels outside the icon on every side.
        p.drawRect(QRect(at, QSize(kIcon, kIcon)).adjusted(-2, -2, 1, 1));
    }
}

// ---------------------------------------------------------------- mouse

void CMapView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The distances are ignored, because everything is placed from the absolute scroll position and so
// no rounding or missed step can add up.
void CMapView::scrollContentsBy(int, int) {
    placeVideoWindows();
    updateThumbnail();
    viewport()->update();
}

void CMapView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // Other buttons only take the focus here; a right click selects its item in contextMenuEvent.
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    pressPos_ = at;
    if (CMapBaseItem* item = itemAt(at)) {
        pressed_ = item;
        setSelectedItem(item);
        // Remembers where inside the icon it was gripped, so the icon does not jump to put its
        // corner under the pointer.
        grabOffset_ = toPicture(at) - QPoint(item->x, item->y);
        dragPos_ = at;
        dragging_ = false;
        viewport()->update();
        return;
    }
    setSelectedItem(nullptr);
    // A picture that fits has nothing to pan, and a click on its empty part then does not open the
    // map's properties on release.
    if (layout_.horizontal.scrolls || layout_.vertical.scrolls) {
        panning_ = true;
        lastPan_ = at;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
}

void CMapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_) {
        // A slightly shaky click is not a drag: a shift of (1, 1) counts 2 and is ignored, (2, 1)
        // counts 3 and starts one. Once started, the drag goes on even back at the starting point.
        if (!dragging_ && (at - pressPos_).manhattanLength() < 3) return;
        dragging_ = true;
        dragPos_ = at;
        // The forbidden cursor announces that letting go outside the viewport removes the item
        // from the map.
        viewport()->setCursor(viewport()->rect().contains(at) ? Qt::ClosedHandCursor
                                                              : Qt::ForbiddenCursor);
        viewport()->update();
        return;
    }
    if (panning_) {
        const QPoint delta = at - lastPan_;
        lastPan_ = at;
        // The picture follows the pointer: moving 10 pixels right lowers the scroll value by 10.
        // lastPan_ advances even at the picture's edge, so turning back scrolls at once.
        setScrollPosition(scrollPosition() - delta);
    }
}

void CMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    viewport()->unsetCursor();
    const QPoint at = event->position().toPoint();
    frame_.activate();
    if (pressed_) {
        CMapBaseItem* item = pressed_;
        const bool dragged = dragging_;
        // Cleared before the frame is called, so a repaint or another event during those calls
        // finds no drag in progress.
        pressed_ = nullptr;
        dragging_ = false;
        if (dragged && !viewport()->rect().contains(at)) {
            // Dragged out of the map: the item leaves it.
            frame_.removeItem(item);
            // The item must not be used after its removal, so neither its properties nor anything
            // else of it is touched.
            return;
        }
        // Both values are in picture pixels: dropped at (210, 128) with a grab offset of (10, 8),
        // the item's corner goes to (200, 120). A plain click skips this and only shows the
        // properties.
        if (dragged) frame_.moveItem(item, toPicture(at) - grabOffset_);
        frame_.showItemProperties(item);
        viewport()->update();
        return;
    }
    if (panning_) {
        panning_ = false;
        frame_.showMapProperties();
    }
}

void CMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The second press of a double click arrives here instead of in mousePressEvent. With pressed_
    // empty, the release that follows neither moves the item nor shows its properties.
    pressed_ = nullptr;
    dragging_ = false;
    if (CMapBaseItem* item = itemAt(event->position().toPoint())) frame_.activateItem(item);
}

void CMapView::contextMenuEvent(QContextMenuEvent* event) {
    // Viewport and area coincide (no frame, no margins).
    const QPoint at = event->pos();
    // A keyboard request has no meaningful pointer position, so it applies to the selected item
    // and opens the menu at that icon's centre, or at the viewport's centre for the map's menu.
    CMapBaseItem* item = event->reason() == QContextMenuEvent::Mouse ? itemAt(at) : selected_;
    if (item) {
        setSelectedItem(item);
        const QPoint where = event->reason() == QContextMenuEvent::Mouse
                                 ? event->globalPos()
                                 : viewport()->mapToGlobal(itemRect(*item).center());
        frame_.showItemMenu(item, where);
        return;
    }
    frame_.showMapMenu(event->reason() == QContextMenuEvent::Mouse
                           ? event->globalPos()
                           : viewport()->mapToGlobal(viewport()->rect().center()));
}

// ---------------------------------------------------------------- keyboard

void CMapView::selectNext(bool forward) {
    const auto& views = frame_.itemViews();
    if (views.empty()) return;
    int index = -1;
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].item == selected_) index = static_cast<int>(i);
    const int n = static_cast<int>(views.size());
    // Adding n - 1 steps back without a negative remainder: with 4 items, going back from index 0
    // gives (0 + 3) % 4 = 3.
    index = index < 0 ? (forward ? 0 : n - 1) : (index + (forward ? 1 : n - 1)) % n;
    CMapBaseItem* item = views[static_cast<size_t>(index)].item;
    setSelectedItem(item);
    // Scrolled into view.
    const QRect r = itemRect(*item);
    if (!viewport()->rect().contains(r))
        setScrollPosition(QPoint(item->x, item->y) -
                          QPoint(viewport()->width(), viewport()->height()) / 2);
}

// Returning true keeps the focus here. Past the last item in the given direction the selection is
// cleared and Qt moves the focus on, so the wrapping of selectNext never traps the Tab key.
bool CMapView::focusNextPrevChild(bool next) {
    // Tab goes from item to item, then on to the next control.
    const auto& views = frame_.itemViews();
    if (hasFocus() && !views.empty()) {
        const bool atEnd =
            selected_ && (next ? views.back().item == selected_ : views.front().item == selected_);
        if (!atEnd) {
            selectNext(next);
            return true;
        }
        setSelectedItem(nullptr);
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CMapView::keyPressEvent(QKeyEvent* event) {
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    QPoint delta;
    switch (event->key()) {
        case Qt::Key_Left:
            delta = {-step, 0};
            break;
        case Qt::Key_Right:
            delta = {step, 0};
            break;
        case Qt::Key_Up:
            delta = {0, -step};
            break;
        case Qt::Key_Down:
            delta = {0, step};
            break;
        case Qt::Key_PageDown:
            selectNext(true);
            return;
        case Qt::Key_PageUp:
            selectNext(false);
            return;
        case Qt::Key_Escape:
            setSelectedItem(nullptr);
            return;
        case Qt::Key_Delete:
            if (selected_) frame_.removeItem(selected_);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (selected_) frame_.activateItem(selected_);
            return;
        case Qt::Key_Menu: {
            // The keyboard reason makes contextMenuEvent take the selected item instead of
            // whatever lies under the centre point.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, viewport()->rect().center(),
                                   viewport()->mapToGlobal(viewport()->rect().center()));
            contextMenuEvent(&menu);
            return;
        }
        default:
            if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, viewport()->rect().center(),
                                       viewport()->mapToGlobal(viewport()->rect().center()));
                contextMenuEvent(&menu);
                return;
            }
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // The arrows move a selected item by 1 picture pixel, or 10 with Shift. Only without a
    // selection do they scroll the view.
    if (selected_) {
        frame_.moveItem(selected_, QPoint(selected_->x, selected_->y) + delta);
        return;
    }
    // The factor offsets the larger step: 1 × 20 scrolls 20 pixels, and with Shift 10 × 10 scrolls
    // 100.
    setScrollPosition(scrollPosition() + delta * (step == 1 ? 20 : 10));
}

// ---------------------------------------------------------------- drops from the server tree

void CMapView::dragEnterEvent(QDragEnterEvent* event) {
    if (frame_.currentMap() && droppedItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Decided again at every move, so the answer stays right if the current map goes away during the
// drag.
void CMapView::dragMoveEvent(QDragMoveEvent* event) {
    if (frame_.currentMap() && droppedItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMapView::dropEvent(QDropEvent* event) {
    const auto d = droppedItem(event->mimeData());
    // Checked again, since the map may have changed after the last move; this also guards the use
    // of d below.
    if (!d || !frame_.currentMap()) return;
    event->acceptProposedAction();
    const QPoint at = event->position().toPoint();
    // The pointer's place becomes the position passed for the new item. A null result adds no
    // selection and leaves the present one alone.
    if (CMapBaseItem* item = frame_.addServerItem(d->entryId, d->type, d->number, toPicture(at)))
        setSelectedItem(item);
    frame_.activate();
}
