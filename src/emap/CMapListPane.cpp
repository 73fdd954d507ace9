/*
 * Shows the maps of one frame's group as a row of pictures and turns mouse, keyboard and menu
 * input into commands on that group or its frame. The list forwards its left-button events to the
 * pane, which treats press, move and release as one drag and ends it in the same moveMap that the
 * Alt keys use. A successful move rebuilds the list from the group, so that row i again stands for
 * map i; the other methods rely on this when they pass rows as map indexes.
 */
#include "emap/CMapListPane.h"

#include <QApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "emap/CMapFrame.h"
#include "emap/CMapGroup.h"
#include "emap/MapGeometry.h"
#include "emap/MapWindows.h"
#include "ui/Style.h"

namespace {

// The same colour as the background in the list's style sheet, so the margins around a picture
// that is not square merge with the list. Change both together.
const QColor kBackColor(44, 70, 112);

// The list of the pane: its mouse drags maps (to reorder them) instead of
// the list's own drag and drop; Alt+arrows move the chosen map.
class MapList : public QListWidget {
  public:
    MapList(CMapListPane& pane, QWidget* parent) : QListWidget(parent), pane_(pane) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base class runs first, so its selection is done before the pane records the press.
        // Positions are in viewport pixels, as itemAt and the drag methods expect. A press on
        // empty space is passed on as -1, which makes the pane ignore the moves that follow.
        QListWidget::mousePressEvent(event);
        if (event->button() != Qt::LeftButton) return;
        QListWidgetItem* item = itemAt(event->position().toPoint());
        pane_.dragPressed(item ? row(item) : -1, event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The base class is not called, which keeps its own drag handling from changing the
        // selection while a map is dragged.
        if (event->buttons() & Qt::LeftButton) pane_.dragMoved(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QListWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton) pane_.dragReleased(event->position().toPoint());
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int index = currentRow();
        if ((event->modifiers() & Qt::AltModifier) && index >= 0) {
            if (event->key() == Qt::Key_Left) {
                if (pane_.moveMap(index, index - 1)) setCurrentRow(index - 1);
                return;
            }
            if (event->key() == Qt::Key_Right) {
                // One place to the right is index + 2, because index + 1 is the gap just after the
                // map itself and is refused. From row 1 the map drops before row 3 and ends at row
                // 2. On the last row index + 2 exceeds the count and nothing moves.
                if (pane_.moveMap(index, index + 2)) setCurrentRow(index + 1);
                return;
            }
        }
        QListWidget::keyPressEvent(event);
    }

  private:
    CMapListPane& pane_;
};

}  // namespace

CMapListPane::CMapListPane(MapWindows& windows, QWidget* parent)
    : QWidget(parent), windows_(windows) {
    setAccessibleName(QStringLiteral("Map"));
    setObjectName(QStringLiteral("mapList"));
    list_ = new MapList(*this, this);
    list_->setAccessibleName(QStringLiteral("Maps"));
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    // A single row without wrapping lets dropIndexAt find the place from x alone.
    list_->setWrapping(false);
    // Icon mode lets items be moved freely by default; this and setDragEnabled(false) leave the
    // dragging to the pane.
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setIconSize(QSize(kPicture, kPicture));
    list_->setGridSize(QSize(kPicture + 24, kPicture + 28));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragEnabled(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background: rgb(44, 70, 112); color: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openMap(list_->row(item)); });
    connect(list_, &QWidget::customContextMenuRequested, this, &CMapListPane::showContextMenu);
    // An invalid timer stands for no scroll so far, so the first drag to an edge scrolls at once.
    lastAutoScroll_.invalidate();
}

CMapGroup* CMapListPane::group() const {
    // The result is also null once the frame has been destroyed, because QPointer clears itself.
    return owner_ ? &owner_->group() : nullptr;
}

void CMapListPane::showGroup(CMapFrame* owner) {
    owner_ = owner;
    refreshMapList();
}

int CMapListPane::selectedIndex() const {
    return list_->currentRow();
}

QPixmap CMapListPane::pictureFor(const std::string& path) {
    // A picture that was read once is served from the cache as long as the pane lives, even if the
    // file changes under the same path.
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    QPixmap out(kPicture, kPicture);
    out.fill(kBackColor);
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QImage picture = path.empty() ? QImage() : reader.read();
    QPainter p(&out);
    if (picture.isNull()) {
        // "No Image" on the placeholder picture; not kept (the file may come).
        ui::icon(QStringLiteral("map-noimage")).paint(&p, QRect(0, 0, kPicture, kPicture));
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, kPicture, kPicture), Qt::AlignCenter, QStringLiteral("No Image"));
        return out;
    }
    const MapGeometry::Rect r =
        MapGeometry::fitInto(picture.width(), picture.height(), kPicture, kPicture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(r.x, r.y, r.width, r.height), picture);
    // Ending the painter first lets the cached and the returned pixmap share their pixels; copying
    // one that is still being painted makes a deep copy.
    p.end();
    ++picturesMade_;
    cache_[path] = out;
    return out;
}

void CMapListPane::refreshMapList() {
    // Read before clear(), which resets it. What is restored is the row number and not the map, so
    // callers of moveMap select the moved map's new row themselves.
    const int current = list_->currentRow();
    list_->clear();
    CMapGroup* g = group();
    if (!g) return;
    for (int i = 0; i < g->count(); ++i) {
        const CMapInfo* map = g->at(i);
        // Passing list_ as the parent appends the item, which keeps the rows in group order.
        auto* item = new QListWidgetItem(QIcon(pictureFor(map->picturePath)),
                                         QString::fromStdString(map->name), list_);
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(map->name));
        item->setToolTip(QString::fromStdString(map->picturePath));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    if (current >= 0 && current < list_->count()) list_->setCurrentRow(current);
}

int CMapListPane::dropIndexAt(int x) const {
    std::vector<int> lefts;
    for (int i = 0; i < list_->count(); ++i)
        lefts.push_back(list_->visualItemRect(list_->item(i)).left());
    // Item rectangles and the cursor are both in viewport pixels: the scroll
    // position is in both alike.
    return MapGeometry::listDropIndex(lefts, x);
}

bool CMapListPane::moveMap(int from, int dropIndex) {
    CMapGroup* g = group();
    if (!g || !g->moveMap(from, dropIndex)) return false;
    refreshMapList();
    return true;
}

void CMapListPane::openMap(int index) {
    CMapGroup* g = group();
    CMapInfo* map = g ? g->at(index) : nullptr;
    if (!map || !owner_) return;
    owner_->setCurrentMap(map);
    owner_->activate();
}

void CMapListPane::dragPressed(int index, const QPoint& pos) {
    pressedIndex_ = index;
    pressPos_ = pos;
    dragging_ = false;
}

void CMapListPane::dragMoved(const QPoint& pos) {
    if (pressedIndex_ < 0) return;
    if (!dragging_) {
        // Small movements during a click stay below the platform's drag distance and do not start
        // a drag.
        if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        // The map's picture follows the cursor, 40 pixels up and left of it.
        const QIcon icon = list_->item(pressedIndex_)->icon();
        list_->viewport()->setCursor(
            QCursor(icon.pixmap(kPicture, kPicture), kPicture / 2, kPicture / 2));
    }
    // Near the left or right edge the list scrolls, at most once a second.
    const int width = list_->viewport()->width();
    // Mouse moves drive the scrolling, not a timer, so a cursor held still at the edge does not
    // scroll on. In a viewport 400 pixels wide, x = 19 scrolls left and x = 381 scrolls right,
    // while 20 and 380 do nothing.
    if ((pos.x() < 20 || pos.x() > width - 20) &&
        (!lastAutoScroll_.isValid() || lastAutoScroll_.elapsed() >= 1000)) {
        QScrollBar* bar = list_->horizontalScrollBar();
        bar->setValue(bar->value() + (pos.x() < 20 ? -bar->singleStep() : bar->singleStep()));
        lastAutoScroll_.start();
    }
}

void CMapListPane::dragReleased(const QPoint& pos) {
    // The state is copied and reset before the first return, so a plain click, a drop outside and
    // a refused move all restore the cursor and end the drag.
    const int from = pressedIndex_;
    const bool dragged = dragging_;
    pressedIndex_ = -1;
    dragging_ = false;
    list_->viewport()->unsetCursor();
    if (!dragged || from < 0) return;
    // Inside the pane, widened by 50 pixels each side.
    const QRect area = list_->viewport()->rect().adjusted(-50, -50, 50, 50);
    if (!area.contains(pos)) return;
    const int drop = dropIndexAt(pos.x());
    // The list has been rebuilt by now, so the selection must follow the map. Row 0 dropped at 2
    // ends at row 1, since its own removal shifts the rest; row 3 dropped at 1 also ends at row 1.
    if (moveMap(from, drop)) list_->setCurrentRow(drop > from ? drop - 1 : drop);
}

void CMapListPane::showContextMenu(const QPoint& pos) {
    // The commands act on the current row, not on whatever lies under pos. Without a current row
    // the index is -1, at() gives null and the modify and delete entries are disabled.
    const int selected = selectedIndex();
    CMapGroup* g = group();
    CMapInfo* map = g ? g->at(selected) : nullptr;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Map list menu"));
    menu.addAction(QStringLiteral("&Load map group..."), this, [this] {
        // Loading works without a shown group: it goes to the active frame, or to a new one when
        // there is none.
        CMapFrame* frame = windows_.activeFrame();
        if (!frame) frame = windows_.newMapFrame();
        if (frame) frame->loadCommand();
    });
    menu.addAction(QStringLiteral("&Save map group..."), this,
                   [this] {
                       if (owner_) owner_->saveCommand();
                   })
        ->setEnabled(g != nullptr);
    menu.addAction(QStringLiteral("&New map ..."), this,
                   [this] {
                       if (owner_) owner_->newMapCommand();
                   })
        ->setEnabled(g != nullptr);
    menu.addAction(QStringLiteral("&Modify map ..."), this,
                   [this, map] {
                       // The pointer was taken before the menu opened, so it is looked up again in
                       // the group as it is now.
                       if (owner_ && group() && group()->indexOf(map) >= 0)
                           owner_->modifyMapCommand(map);
                   })
        ->setEnabled(map != nullptr);
    menu.addAction(QStringLiteral("&Delete map"), this,
                   [this, map] {
                       if (owner_) owner_->deleteMap(map, false);
                   })
        ->setEnabled(map != nullptr);
    // exec returns only when the menu has closed, so the menu can live on the stack. The requested
    // position is in viewport pixels and is mapped from there.
    menu.exec(list_->viewport()->mapToGlobal(pos));
}
