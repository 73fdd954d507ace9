#pragma once

#include <QTreeWidget>
#include <functional>

#include "model/ServerItemDrag.h"

// The tree of the server list: a root item per server in name order, with
// its "Camera", "AlarmIn" and "AlarmOut" groups filled once the recorder has
// described itself. Icons and bold text show connection and alarm states.
class ServerTree : public QTreeWidget {
    Q_OBJECT

  public:
    // The item kinds, as a drag carries them (ServerTree::kCamera, ...).
    using Kind = model::ServerItemDrag::Kind;
    using enum model::ServerItemDrag::Kind;
    static constexpr int kEntryRole = Qt::UserRole;
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kIndexRole = Qt::UserRole + 2;

    explicit ServerTree(QWidget* parent = nullptr);

    // Whether a drag may start at the item: its server is logged in and not
    // being upgraded, and it is no alarm group. Set by the pane.
    std::function<bool(QTreeWidgetItem*)> canDrag;

  signals:
    // Return or Enter on an item (the keyboard's way to drop it on a pane).
    void returnPressed(QTreeWidgetItem* item);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void startDrag(Qt::DropActions actions) override;
};
