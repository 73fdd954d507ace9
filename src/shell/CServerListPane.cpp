/*
 * Shows the controller's server entries as a tree: a root per entry, under it groups for cameras,
 * alarm inputs and alarm outputs, and the single items below those. Signals from the controller
 * drive the updates, and handlers find their nodes again through the entry id and kind stored in
 * item data rather than through kept pointers. Selection flows the other way, to ServerCommands,
 * which also fills the toolbars and the context menu. Dragging, the Return key and the menu's show
 * command share one rule, canDrag, for what may be put into a pane.
 */
#include "shell/CServerListPane.h"

#include <QDrag>
#include <algorithm>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QVBoxLayout>

#include "config/Config.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "shell/CMainFrame.h"
#include "model/ConnectionTexts.h"
#include "shell/ConnectionController.h"
#include "shell/ConnectionSupervisor.h"
#include "shell/ServerCommands.h"
#include "shell/ServerTree.h"
#include "ui/Style.h"

namespace {

// Bold is more than decoration: setAlarm() reads it back to learn which alarm items are on.
// Changing how "on" is drawn means changing that test as well.
void setLook(QTreeWidgetItem* item, const QString& iconOff, const QString& iconOn, bool on) {
    item->setIcon(0, ui::icon(on ? iconOn : iconOff));
    QFont f = item->font(0);
    f.setBold(on);
    item->setFont(0, f);
}

// Finds a group by its kind and not by its position. A null parent gives null, so the result of
// rootOf() can be passed in unchecked, as setAlarm() does.
QTreeWidgetItem* child(QTreeWidgetItem* parent, int kind) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->data(0, ServerTree::kKindRole).toInt() == kind) return parent->child(i);
    return nullptr;
}

}  // namespace

// The ServerCommands object is looked up among the frame's children and dereferenced at once, so
// the frame must have created it before this pane.
CServerListPane::CServerListPane(CMainFrame& frame)
    : frame_(frame), commands_(*frame.findChild<ServerCommands*>()) {
    setAccessibleName(QStringLiteral("Server"));
    toolbar_ = new QToolBar(QStringLiteral("Server commands"), this);
    toolbar_->setAccessibleName(QStringLiteral("Server commands"));
    toolbar_->setIconSize(QSize(16, 16));
    // Two rows, so that every command shows in the narrow dock.
    auto* tools = new QToolBar(QStringLiteral("Server tools"), this);
    tools->setAccessibleName(QStringLiteral("Server tools"));
    tools->setIconSize(QSize(16, 16));
    commands_.fillToolBar(toolbar_, tools);
    tree_ = new ServerTree(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(tools);
    layout->addWidget(tree_, 1);

    // Return on a camera (or the cameras) shows it in the selected pane, as
    // "Show in Selected Pane" does.
    connect(tree_, &ServerTree::returnPressed, this, [this](QTreeWidgetItem* item) {
        const int kind = item->data(0, ServerTree::kKindRole).toInt();
        // The Return key obeys the same rule as dragging. canDrag is assigned further down, which
        // is early enough because it is read only when a key arrives.
        if ((kind == ServerTree::kCamera || kind == ServerTree::kCameraGroup) && tree_->canDrag &&
            tree_->canDrag(item))
            showInSelectedPane(item, kind);
    });

    // The reference captured below stands for the controller itself, not for this local name, so
    // the rule keeps working after the constructor has ended.
    ConnectionController& c = frame_.controller();
    tree_->canDrag = [&c](QTreeWidgetItem* item) {
        model::ServerEntry* e = c.entry(item->data(0, ServerTree::kEntryRole).toInt());
        const int kind = item->data(0, ServerTree::kKindRole).toInt();
        // Needs a logged-in entry that is not being upgraded. Servers and the two alarm groups are
        // excluded; single cameras, single alarms and the whole camera group may be dragged.
        return e && e->isLoggedIn() && !c.isUpgrading(*e) && kind != ServerTree::kAlarmInGroup &&
               kind != ServerTree::kAlarmOutGroup && kind != ServerTree::kServer;
    };
    connect(&c, &ConnectionController::listReset, this, &CServerListPane::rebuild);
    // The new node lands at the end of the tree, so the roots are sorted again.
    connect(&c, &ConnectionController::entryAdded, this, [this](int id) {
        addServerNode(id);
        sortRoots();
    });
    connect(&c, &ConnectionController::entryRemoved, this, &CServerListPane::removeServerNode);
    // The node is rebuilt from nothing because a new name alters both its text and its place in
    // the order. The items go back in after the sort, and the entry is selected last, since
    // deleting the old node also dropped any selection inside it.
    connect(&c, &ConnectionController::entryChanged, this, [this](int id) {
        removeServerNode(id);
        addServerNode(id);
        sortRoots();
        fillItems(id);
        selectEntry(id);
    });
    connect(&c, &ConnectionController::entryStateChanged, this, &CServerListPane::updateServerState);
    connect(&c, &ConnectionController::entryConfigured, this, &CServerListPane::fillItems);
    connect(&c, &ConnectionController::entryReleased, this, &CServerListPane::resetItems);
    connect(&c, &ConnectionController::alarmInputChanged, this,
            [this](int id, int index, bool on) { setAlarm(id, true, index, on); });
    connect(&c, &ConnectionController::alarmOutputChanged, this,
            [this](int id, int index, bool on) { setAlarm(id, false, index, on); });
    // The whole pane waits while Connect All runs.
    connect(&c, &ConnectionController::connectAllRunningChanged, this,
            [this](bool running) { setEnabled(!running); });
    connect(&commands_, &ServerCommands::entrySelectionWanted, this, &CServerListPane::selectEntry);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CServerListPane::selectionChanged);
    connect(tree_, &QWidget::customContextMenuRequested, this, &CServerListPane::showContextMenu);
    // Entries may already exist when the pane is created, and their earlier signals were not seen
    // here. This first fill also reports the initial selection to the commands.
    rebuild();
    // The signal above tells only of changes, so a Connect All already under way has to be asked
    // for.
    setEnabled(!c.isConnectAllRunning());
}

// Matches top-level items alone, although groups and items carry the same entry id. Returns null
// for an unknown id, which callers use to ignore late signals.
QTreeWidgetItem* CServerListPane::rootOf(int entryId) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->data(0, ServerTree::kEntryRole).toInt() == entryId)
            return tree_->topLevelItem(i);
    return nullptr;
}

// Every node holds the id of its server, so a selected camera or alarm also yields its server's
// entry. -1 means nothing is selected.
int CServerListPane::selectedEntry() const {
    const QList<QTreeWidgetItem*> items = tree_->selectedItems();
    return items.isEmpty() ? -1 : items.first()->data(0, ServerTree::kEntryRole).toInt();
}

void CServerListPane::selectEntry(int entryId) {
    if (QTreeWidgetItem* root = rootOf(entryId)) tree_->setCurrentItem(root);
}

// Builds the whole tree again and ends by reporting the selection, which clear() has removed.
void CServerListPane::rebuild() {
    tree_->clear();
    for (const auto& e : frame_.controller().entries()) {
        addServerNode(e->id());
        if (e->isLoggedIn()) {
            fillItems(e->id());
            // Items are drawn from the alarm states held in the entry, so the recorder is asked
            // for the present ones. Without a command connection there is nobody to ask.
            if (SocketClient* command = e->session().command()) {
                command->sendAlarmOutStateRequest();
                command->sendAlarmInStateRequest();
            }
        }
    }
    sortRoots();
    selectionChanged();
}

// Does nothing when the entry is gone or already has a node, so a repeated signal cannot show a
// server twice.
void CServerListPane::addServerNode(int entryId) {
    model::ServerEntry* e = frame_.controller().entry(entryId);
    if (!e || rootOf(entryId)) return;
    auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(e->name())});
    // The id must be stored before updateServerState() is called below, as that finds the node
    // through it.
    root->setData(0, ServerTree::kEntryRole, entryId);
    root->setData(0, ServerTree::kKindRole, ServerTree::kServer);
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
    const struct {
        const char* text;
        int kind;
        const char* icon;
    } groups[] = {{"Camera", ServerTree::kCameraGroup, "cameras-off"},
                  {"AlarmIn", ServerTree::kAlarmInGroup, "alarmin-off"},
                  {"AlarmOut", ServerTree::kAlarmOutGroup, "alarmout-off"}};
    for (const auto& g : groups) {
        auto* item = new QTreeWidgetItem(root, {QString::fromLatin1(g.text)});
        item->setData(0, ServerTree::kEntryRole, entryId);
        item->setData(0, ServerTree::kKindRole, g.kind);
        // -1 stands for the group as a whole; real items count from 0.
        item->setData(0, ServerTree::kIndexRole, -1);
        item->setIcon(0, ui::icon(QString::fromLatin1(g.icon)));
    }
    updateServerState(entryId);
}

// Deleting a tree item also takes it out of the tree together with its children, and deleting null
// does nothing.
void CServerListPane::removeServerNode(int entryId) { delete rootOf(entryId); }

void CServerListPane::sortRoots() {
    // Only the servers are sorted (by name, exactly); groups and items keep
    // their order.
    QTreeWidgetItem* current = tree_->currentItem();
    // Taken items are detached but not deleted, so the pointer to the current one stays valid for
    // the end of this method.
    QList<QTreeWidgetItem*> roots;
    while (tree_->topLevelItemCount() > 0) roots << tree_->takeTopLevelItem(0);
    // Plain byte order, so capitals come before small letters: "Zoo" stands ahead of "alpha".
    // Servers with equal names keep their relative order.
    std::stable_sort(roots.begin(), roots.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return a->text(0).toStdString() < b->text(0).toStdString();
    });
    QList<bool> expanded;
    tree_->addTopLevelItems(roots);
    // Taking a root out of the tree loses its expanded state. Every server is therefore opened
    // again, and a group only if it has something to show, which also reopens nodes the user had
    // closed.
    for (QTreeWidgetItem* root : roots) {
        root->setExpanded(true);
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setExpanded(root->child(i)->childCount() > 0);
    }
    if (current) tree_->setCurrentItem(current);
}

// Refreshes icon, tooltip and spoken text of one server. It is called after each step that changes
// the node, and does nothing if either the node or the entry is missing.
void CServerListPane::updateServerState(int entryId) {
    QTreeWidgetItem* root = rootOf(entryId);
    model::ServerEntry* e = frame_.controller().entry(entryId);
    if (!root || !e) return;
    const ConnectionSupervisor& supervisor = frame_.controller().supervisor();
    using Look = ConnectionSupervisor::Look;
    // The supervisor's look, or the session's own state for an entry it
    // has not been asked to keep (connected once, not to stay).
    Look look = supervisor.look(entryId);
    if (look == Look::Offline && e->isLoggedIn()) look = Look::Connected;
    if (look == Look::Offline && e->isConnecting()) look = Look::Connecting;
    // Indexed by the numeric value of the look, so the order here must follow the order of the
    // Look values.
    static const char* const kIcons[] = {"server-on", "server-connecting", "server-waiting",
                                         "server-off"};
    // The icon already expresses the state, so the same name goes in for on and off; the flag only
    // makes a connected server bold.
    setLook(root, QString::fromLatin1(kIcons[int(look)]), QString::fromLatin1(kIcons[int(look)]),
            look == Look::Connected);
    const QString state = QString::fromLatin1(model::ConnectionTexts::lookWords(look));
    QStringList tip{QStringLiteral("%1 (%2:%3), %4")
                        .arg(QString::fromStdString(e->name()), QString::fromStdString(e->record().host))
                        .arg(e->record().port)
                        .arg(state)};
    const QStringList details = supervisor.details(entryId);
    tip << details;
    root->setToolTip(0, tip.join(QLatin1Char('\n')));
    QStringList spoken{root->text(0), state};
    // The tooltip lists all details, but the spoken text takes only the last one, and none at all
    // once connected, to stay short.
    if (!details.isEmpty() && look != Look::Connected) spoken << details.last();
    root->setData(0, Qt::AccessibleTextRole, spoken.join(QStringLiteral(", ")));
    // The commands depend on the selected server alone, so changes of other servers need no
    // refresh.
    if (entryId == selectedEntry()) commands_.updateEnabling();
}

// Can be called again at any time after login: existing items are reused by position and merely
// renamed, which keeps the selection on them. New ones are created only where the group is still
// too short.
void CServerListPane::fillItems(int entryId) {
    QTreeWidgetItem* root = rootOf(entryId);
    model::ServerEntry* e = frame_.controller().entry(entryId);
    if (!root || !e) return;
    SocketClient* command = e->session().command();
    if (!command) return;
    const DVR::Config config = command->configuration();
    const protocol::ModelCounts counts = e->session().counts();
    // The reported count is capped at kItems, the most this tree shows per group.
    const int cameras = std::min(e->session().cameraCount(), model::ServerEntry::kItems);

    QTreeWidgetItem* cameraGroup = child(root, ServerTree::kCameraGroup);
    bool anyEnabled = false;
    for (int ch = 0; ch < cameras; ++ch) {
        const DVR::Camera* cam = config.camera(ch);
        const bool enabled = cam && cam->enable;
        anyEnabled = anyEnabled || enabled;
        QString name = cam ? QString::fromStdString(cam->name) : QString();
        if (name.isEmpty()) name = QStringLiteral("CH%1").arg(ch + 1);
        QTreeWidgetItem* item = cameraGroup->childCount() > ch ? cameraGroup->child(ch) : nullptr;
        if (!item) {
            item = new QTreeWidgetItem(cameraGroup);
            item->setData(0, ServerTree::kEntryRole, entryId);
            item->setData(0, ServerTree::kKindRole, ServerTree::kCamera);
            item->setData(0, ServerTree::kIndexRole, ch);
        }
        item->setText(0, name);
        item->setIcon(0, ui::icon(enabled ? QStringLiteral("camera-on") : QStringLiteral("camera-off")));
    }
    cameraGroup->setExpanded(true);
    setLook(cameraGroup, QStringLiteral("cameras-off"), QStringLiteral("cameras-on"), anyEnabled);

    // One routine serves both alarm groups; input selects the configuration list, the icons and
    // the state array. Unnamed alarms are numbered from 1, so index 0 reads "AlarmIn 1".
    auto fillAlarms = [&](int groupKind, int itemKind, int count, bool input) {
        QTreeWidgetItem* group = child(root, groupKind);
        // The same cap as for cameras, here also bounding the index into the alarm state arrays
        // below.
        for (int i = 0; i < std::min(count, model::ServerEntry::kItems); ++i) {
            QString name;
            if (input) {
                if (const DVR::AlarmIn* a = config.alarmIn(i)) name = QString::fromStdString(a->name);
            } else if (const DVR::AlarmOut* a = config.alarmOut(i)) {
                name = QString::fromStdString(a->name);
            }
            if (name.isEmpty())
                name = QStringLiteral("%1 %2").arg(input ? QStringLiteral("AlarmIn") : QStringLiteral("AlarmOut")).arg(i + 1);
            QTreeWidgetItem* item = group->childCount() > i ? group->child(i) : nullptr;
            if (!item) {
                item = new QTreeWidgetItem(group);
                item->setData(0, ServerTree::kEntryRole, entryId);
                item->setData(0, ServerTree::kKindRole, itemKind);
                item->setData(0, ServerTree::kIndexRole, i);
            }
            item->setText(0, name);
            const bool active = input ? e->alarmInputs[i].active : e->alarmOutputs[i].active;
            setLook(item, input ? QStringLiteral("alarmin-off") : QStringLiteral("alarmout-off"),
                    input ? QStringLiteral("alarmin-on") : QStringLiteral("alarmout-on"), active);
        }
    };
    fillAlarms(ServerTree::kAlarmInGroup, ServerTree::kAlarmIn, counts.alarmInputs, true);
    fillAlarms(ServerTree::kAlarmOutGroup, ServerTree::kAlarmOut, counts.alarmOutputs, false);
    root->setExpanded(true);
    updateServerState(entryId);
}

// Empties the groups but leaves the server and its group nodes standing, so that fillItems() can
// fill them again later.
void CServerListPane::resetItems(int entryId) {
    QTreeWidgetItem* root = rootOf(entryId);
    if (!root) return;
    for (int g = 0; g < root->childCount(); ++g) {
        QTreeWidgetItem* group = root->child(g);
        // takeChildren() only detaches the items and hands them over, so they have to be deleted
        // here.
        qDeleteAll(group->takeChildren());
        const int kind = group->data(0, ServerTree::kKindRole).toInt();
        // The name of the "on" icon may be empty because the flag is false and it is not looked
        // up.
        setLook(group,
                kind == ServerTree::kCameraGroup ? QStringLiteral("cameras-off")
                : kind == ServerTree::kAlarmInGroup ? QStringLiteral("alarmin-off")
                                                    : QStringLiteral("alarmout-off"),
                QString(), false);
    }
    updateServerState(entryId);
}

// Updates one alarm and then its group, which is lit while at least one of its items is. With
// items 0 and 1 on, switching off 0 leaves the group lit; switching off 1 as well clears it.
void CServerListPane::setAlarm(int entryId, bool input, int index, bool on) {
    QTreeWidgetItem* group = child(rootOf(entryId), input ? ServerTree::kAlarmInGroup : ServerTree::kAlarmOutGroup);
    if (!group) return;
    const QString off = input ? QStringLiteral("alarmin-off") : QStringLiteral("alarmout-off");
    const QString onIcon = input ? QStringLiteral("alarmin-on") : QStringLiteral("alarmout-on");
    // A state can arrive before the items exist; an index beyond the end then changes no item.
    if (QTreeWidgetItem* item = index < group->childCount() ? group->child(index) : nullptr)
        setLook(item, off, onIcon, on);
    bool any = false;
    for (int i = 0; i < group->childCount(); ++i) any = any || group->child(i)->font(0).bold();
    setLook(group, input ? QStringLiteral("alarmin-off") : QStringLiteral("alarmout-off"), onIcon, any);
}

void CServerListPane::selectionChanged() {
    // The selected entry is set before the signal goes out, so a listener that asks the commands
    // already finds the new one.
    commands_.setSelectedEntry(selectedEntry());
    const QList<QTreeWidgetItem*> items = tree_->selectedItems();
    if (items.isEmpty()) {
        emit commands_.itemSelected(-1, 0, -1);
        return;
    }
    QTreeWidgetItem* item = items.first();
    // Server nodes have no index stored. Without the validity test they would be reported as index
    // 0, which is the first item.
    emit commands_.itemSelected(item->data(0, ServerTree::kEntryRole).toInt(),
                                item->data(0, ServerTree::kKindRole).toInt(),
                                item->data(0, ServerTree::kIndexRole).isValid()
                                    ? item->data(0, ServerTree::kIndexRole).toInt()
                                    : -1);
}

// Works without an active view by falling back to the first one, and without a selected pane by
// taking the view's first. With no view at all nothing happens. A camera group passes -1 to mean
// all its cameras.
void CServerListPane::showInSelectedPane(QTreeWidgetItem* item, int kind) {
    CVeyraPane* view = frame_.activeView();
    if (!view) view = frame_.viewTable().view(0);
    if (!view) return;
    int pane = view->selectedPaneIndex();
    if (pane < 0) pane = view->paneMgr().firstPane();
    const int entry = item->data(0, ServerTree::kEntryRole).toInt();
    commands_.dropOnPane(*view, pane, entry,
                         kind == ServerTree::kCameraGroup ? -1 : item->data(0, ServerTree::kIndexRole).toInt());
}

void CServerListPane::showContextMenu(const QPoint& pos) {
    // The item under the pointer becomes current first, so that the menu acts on what was clicked.
    // A click on empty space keeps the earlier selection.
    if (QTreeWidgetItem* item = tree_->itemAt(pos)) tree_->setCurrentItem(item);
    if (selectedEntry() < 0) return;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Server menu"));
    commands_.fillMenu(&menu);
    // The keyboard's way to do what dragging does: the camera (or all
    // cameras) into the active view's selected pane.
    QTreeWidgetItem* item = tree_->currentItem();
    const int kind = item ? item->data(0, ServerTree::kKindRole).toInt() : 0;
    // An entry that waits for its next try (or a connection of it that
    // does) tries at once.
    const int entryId = selectedEntry();
    if (frame_.controller().supervisor().look(entryId) == ConnectionSupervisor::Look::Waiting) {
        menu.addSeparator();
        QAction* now = menu.addAction(QStringLiteral("&Reconnect now"));
        connect(now, &QAction::triggered, this,
                [this, entryId] { frame_.controller().reconnectNow(entryId); });
    }
    if (kind == ServerTree::kCamera || kind == ServerTree::kCameraGroup) {
        menu.addSeparator();
        QAction* show = menu.addAction(QStringLiteral("Show in Selected Pane"));
        // Shown but greyed out when the rule for dragging refuses the item, for instance while its
        // server is not logged in.
        show->setEnabled(tree_->canDrag && tree_->canDrag(item));
        connect(show, &QAction::triggered, this, [this, item, kind] { showInSelectedPane(item, kind); });
    }
    // exec() returns only after the menu has closed, so the menu can live on the stack and a
    // chosen action runs before it is destroyed. The position is relative to the viewport and not
    // to the pane.
    menu.exec(tree_->viewport()->mapToGlobal(pos));
}
