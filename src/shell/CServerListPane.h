#pragma once

#include <QWidget>

class CMainFrame;
class QToolBar;
class ServerCommands;
class ServerTree;
class QTreeWidgetItem;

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
