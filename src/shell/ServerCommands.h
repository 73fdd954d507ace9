#pragma once

#include <QObject>
#include <functional>

#include "model/CommandEnabling.h"
#include "model/ServerRegistry.h"

class CMainFrame;
class CVeyraPane;
class QAction;
class QMenu;
class QToolBar;

// The server commands of the main window (the Server menu, the server list's
// toolbar and context menu): connect, connect all, disconnect, add, modify,
// delete, scan, setup, search, upgrade and backup, acting on the server
// selected in the server list, with their enabling. Setup, Search, Upgrade
// and Backup call hooks that their own parts fill.
class ServerCommands : public QObject {
    Q_OBJECT

  public:
    explicit ServerCommands(CMainFrame& frame);

    QAction* connectAction() const { return connect_; }
    QAction* connectAllAction() const { return connectAll_; }
    QAction* disconnectAction() const { return disconnect_; }
    QAction* addAction() const { return add_; }
    QAction* modifyAction() const { return modify_; }
    QAction* deleteAction() const { return delete_; }
    QAction* scanAction() const { return scan_; }
    QAction* setupAction() const { return setup_; }
    QAction* searchAction() const { return search_; }
    QAction* upgradeAction() const { return upgrade_; }
    QAction* backupAction() const { return backup_; }

    // The menu (also the context menu) and the toolbar's buttons in order.
    void fillMenu(QMenu* menu) const;
    // The commands on `bar`; Setup, Search and Upgrade on `second` when given
    // (a narrow dock shows them in a second row).
    void fillToolBar(QToolBar* bar, QToolBar* second = nullptr) const;

    // The selected server entry (-1 none); the enabling follows.
    void setSelectedEntry(int id);
    int selectedEntry() const { return selected_; }
    void updateEnabling();
    const model::CommandEnabling& enabling() const { return enabling_; }

    // Filled by their parts; called with the selected entry's id.
    std::function<void(int)> onSetup;
    std::function<void(int)> onSearch;
    std::function<void(int)> onUpgrade;
    std::function<void(int)> onBackup;

    // The commands themselves.
    void connectSelected();
    void connectAll();
    void disconnectSelected();
    void addServer();
    void addServer(const model::ServerRecord& prefilled);
    void modifySelected();
    void deleteSelected();
    void scan();

    // Whether the entry's login user has the right (DVR::kPermissionSetup or
    // kPermissionSearch) in the recorder's user table; tells the user when not.
    bool permitted(int entryId, int permissionBit);

    // A camera (channel >= 0) or the "Camera" group (channel -1) of a
    // logged-in entry dropped on a pane of a live view.
    bool dropOnPane(CVeyraPane& view, int paneIndex, int entryId, int channel);

  signals:
    // The list changed under the pane's selection (add/modify): select it.
    void entrySelectionWanted(int id);
    // The server tree's selected item: its entry (-1 none), its kind (the
    // ServerTree kinds) and its index (camera or alarm, else -1).
    void itemSelected(int entryId, int kind, int index);

  private:
    CMainFrame& frame_;
    int selected_ = -1;
    model::CommandEnabling enabling_;
    QAction* connect_;
    QAction* connectAll_;
    QAction* disconnect_;
    QAction* add_;
    QAction* modify_;
    QAction* delete_;
    QAction* scan_;
    QAction* setup_;
    QAction* search_;
    QAction* upgrade_;
    QAction* backup_;
};
