#include "shell/ServerTree.h"

#include <QKeyEvent>
#include <QMimeData>

ServerTree::ServerTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setAccessibleName(QStringLiteral("Servers"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setIconSize(QSize(16, 16));
}

QStringList ServerTree::mimeTypes() const { return {QString::fromLatin1(model::ServerItemDrag::kMime)}; }

QMimeData* ServerTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    QTreeWidgetItem* item = items.first();
    model::ServerItemDrag drag;
    drag.entryId = item->data(0, kEntryRole).toInt();
    drag.kind = static_cast<Kind>(item->data(0, kKindRole).toInt());
    drag.index = item->data(0, kIndexRole).toInt();
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(model::ServerItemDrag::kMime),
                  QByteArray::fromStdString(drag.encode()));
    return mime;
}

void ServerTree::startDrag(Qt::DropActions actions) {
    QTreeWidgetItem* item = currentItem();
    if (!item || (canDrag && !canDrag(item))) return;
    QTreeWidget::startDrag(actions);
}

void ServerTree::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() &&
        event->modifiers() == Qt::NoModifier) {
        emit returnPressed(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
