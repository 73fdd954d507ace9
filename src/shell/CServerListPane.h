#pragma once

#include <QTreeWidget>
#include <QWidget>

class CMainFrame;
class QToolBar;
class ServerCommands;

// The tree of the server list: a root item per server in name order, with
// its "Camera", "AlarmIn" and "AlarmOut" groups filled once the recorder has
// described itself. Icons and bold text show connection and alarm states.
class ServerTree : public QTreeWidget {
    Q_OBJECT

  public:
    enum Kind { kServer = 1, kCameraGroup, kAlarmInGroup, kAlarmOutGroup, kCamera, kAlarmIn, kAlarmOut };
    static constexpr int kEntryRole = Qt::UserRole;
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kIndexRole = Qt::UserRole + 2;

    explicit ServerTree(QWidget* parent = nullptr);

    // Whether a drag may start at the item: its server is logged in and not
    // being upgraded, and it is no alarm group. Set by the pane.
    std::function<bool(QTreeWidgetItem*)> canDrag;

  protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void startDrag(Qt::DropActions actions) override;
};

// The "Server" dock: the server commands' toolbar over the tree.
class CServerListPane : public QWidget {
    Q_OBJECT

  public:
    explicit CServerListPane(CMainFrame& frame);

    ServerTree* tree() const { return tree_; }
    QTreeWidgetItem* rootOf(int entryId) const;
    // The selected server's entry id (the root above the selected item), -1.
    int selectedEntry() const;
    void selectEntry(int entryId);

    // Rebuilds the whole tree from the list.
    void rebuild();

  private:
    void addServerNode(int entryId);
    void removeServerNode(int entryId);
    void fillItems(int entryId);
    void resetItems(int entryId);
    void updateServerState(int entryId);
    void setAlarm(int entryId, bool input, int index, bool on);
    void sortRoots();
    void selectionChanged();
    void showContextMenu(const QPoint& pos);
    void showInSelectedPane(QTreeWidgetItem* item, int kind);

    CMainFrame& frame_;
    ServerCommands& commands_;
    QToolBar* toolbar_;
    ServerTree* tree_;
};
