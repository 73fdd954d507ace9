/*
 * Owns the server commands as QActions shared by menu and tool bars, and runs them on the selected
 * entry. Signals from the connection controller and changes of selection lead to updateEnabling,
 * which recomputes which actions can be used. Add, modify and delete go through the controller and
 * show its error text on failure, while setup, search, upgrade and backup are passed to handlers
 * that the owner assigns. A camera or whole server dropped on a pane is planned first and then
 * carried out under the decode lock.
 */
#include "shell/ServerCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "media/DecodeLock.h"
#include "shell/CMainFrame.h"
#include "shell/CServerItemDlg.h"
#include "shell/CServerSearchDlg.h"
#include "shell/ConnectionController.h"
#include "model/DropPlanner.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

namespace {

// The ampersand marks the mnemonic and belongs only in the menu text: "D&isconnect" gives the tool
// tip and icon text "Disconnect".
QAction* makeAction(QObject* parent, const QString& name, const QString& text, const QString& icon) {
    auto* a = new QAction(ui::icon(icon), text, parent);
    a->setObjectName(name);
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    a->setToolTip(plain);
    a->setIconText(plain);
    return a;
}

}  // namespace

ServerCommands::ServerCommands(CMainFrame& frame) : QObject(&frame), frame_(frame) {
    connect_ = makeAction(this, QStringLiteral("Connect"), QStringLiteral("&Connect"), QStringLiteral("connect"));
    // Mnemonics that do not clash: C, L, I, A, M, D, N, T, R, U, B.
    connectAll_ = makeAction(this, QStringLiteral("ConnectAll"), QStringLiteral("Connect A&ll"),
                             QStringLiteral("connect-all"));
    disconnect_ = makeAction(this, QStringLiteral("Disconnect"), QStringLiteral("D&isconnect"),
                             QStringLiteral("disconnect"));
    add_ = makeAction(this, QStringLiteral("Add"), QStringLiteral("&Add"), QStringLiteral("add"));
    modify_ = makeAction(this, QStringLiteral("Modify"), QStringLiteral("&Modify"), QStringLiteral("modify"));
    delete_ = makeAction(this, QStringLiteral("Delete"), QStringLiteral("&Delete"), QStringLiteral("delete"));
    scan_ = makeAction(this, QStringLiteral("Scan"), QStringLiteral("Sca&n"), QStringLiteral("scan"));
    setup_ = makeAction(this, QStringLiteral("Setup"), QStringLiteral("Se&tup"), QStringLiteral("setup"));
    search_ = makeAction(this, QStringLiteral("Search"), QStringLiteral("Sea&rch"), QStringLiteral("search"));
    upgrade_ = makeAction(this, QStringLiteral("Upgrade"), QStringLiteral("&Upgrade"), QStringLiteral("upgrade"));
    backup_ = makeAction(this, QStringLiteral("Backup"), QStringLiteral("&Backup"), QStringLiteral("search"));

    connect(connect_, &QAction::triggered, this, &ServerCommands::connectSelected);
    connect(connectAll_, &QAction::triggered, this, &ServerCommands::connectAll);
    connect(disconnect_, &QAction::triggered, this, &ServerCommands::disconnectSelected);
    connect(add_, &QAction::triggered, this, [this] { addServer(); });
    connect(modify_, &QAction::triggered, this, &ServerCommands::modifySelected);
    connect(delete_, &QAction::triggered, this, &ServerCommands::deleteSelected);
    connect(scan_, &QAction::triggered, this, &ServerCommands::scan);
    // Handlers are looked up when the action fires, so they may be assigned after construction;
    // the enabled state follows at the next updateEnabling.
    connect(setup_, &QAction::triggered, this, [this] { if (onSetup && selected_ >= 0) onSetup(selected_); });
    connect(search_, &QAction::triggered, this, [this] { if (onSearch && selected_ >= 0) onSearch(selected_); });
    connect(upgrade_, &QAction::triggered, this, [this] { if (onUpgrade && selected_ >= 0) onUpgrade(selected_); });
    // Backup works without a selection, so unlike the three above it may hand its handler -1.
    connect(backup_, &QAction::triggered, this, [this] { if (onBackup) onBackup(selected_); });

    ConnectionController& c = frame_.controller();
    // These signals have the same signature, and whichever entry they name, the state of the
    // selected one is read afresh.
    for (auto signal : {&ConnectionController::entryStateChanged, &ConnectionController::entryConfigured,
                        &ConnectionController::entryReleased, &ConnectionController::entryChanged})
        connect(&c, signal, this, [this](int) { updateEnabling(); });
    connect(&c, &ConnectionController::connectAllRunningChanged, this, [this](bool) { updateEnabling(); });
    // The selection is dropped before the update, so that updateEnabling does not ask for an id
    // that has gone.
    connect(&c, &ConnectionController::entryRemoved, this, [this](int id) {
        if (id == selected_) selected_ = -1;
        updateEnabling();
    });
    connect(&c, &ConnectionController::listReset, this, [this] {
        selected_ = -1;
        updateEnabling();
    });
    updateEnabling();
}

void ServerCommands::fillMenu(QMenu* menu) const {
    menu->addAction(connect_);
    menu->addAction(connectAll_);
    menu->addAction(disconnect_);
    menu->addSeparator();
    menu->addAction(setup_);
    menu->addAction(search_);
    menu->addAction(upgrade_);
    menu->addSeparator();
    menu->addAction(add_);
    menu->addAction(modify_);
    menu->addAction(delete_);
    menu->addAction(scan_);
    menu->addSeparator();
    menu->addAction(backup_);
}

// With a second bar, setup, search and upgrade go there; with null they follow on the first bar
// after a separator. Backup is left to the menu.
void ServerCommands::fillToolBar(QToolBar* bar, QToolBar* second) const {
    bar->addAction(connect_);
    bar->addAction(connectAll_);
    bar->addAction(disconnect_);
    bar->addSeparator();
    bar->addAction(add_);
    bar->addAction(modify_);
    bar->addAction(delete_);
    bar->addAction(scan_);
    if (second)
        bar = second;
    else
        bar->addSeparator();
    bar->addAction(setup_);
    bar->addAction(search_);
    bar->addAction(upgrade_);
}

void ServerCommands::setSelectedEntry(int id) {
    selected_ = id;
    updateEnabling();
}

void ServerCommands::updateEnabling() {
    ConnectionController& c = frame_.controller();
    // Stays empty when no entry is selected or the id is unknown, which evaluate receives as "no
    // entry".
    std::optional<model::CommandEnabling::EntryState> state;
    if (model::ServerEntry* e = c.entry(selected_)) {
        model::CommandEnabling::EntryState s;
        // An entry waiting for its reconnect counts as connected and as connecting, though it may
        // have no connection at that moment.
        s.hasCommandConnection = e->hasCommandConnection() || c.isReconnectPending(e->id());
        s.loggedIn = e->isLoggedIn();
        s.connecting = e->isConnecting() || c.isReconnectPending(e->id());
        s.upgrading = c.isUpgrading(*e);
        s.modelCode = static_cast<int>(e->session().serverInfo().modelCode);
        state = s;
    }
    // The previous result is an input to the next one, so enabling_ keeps what evaluate returned;
    // the form filtered by offered() is used for display only and must not be stored back.
    enabling_ = model::CommandEnabling::evaluate(state, c.isConnectAllRunning(), enabling_);
    const model::CommandEnabling shown = enabling_.offered(c.isConnectAllRunning());
    connect_->setEnabled(shown.connect);
    modify_->setEnabled(shown.modify);
    delete_->setEnabled(shown.remove);
    disconnect_->setEnabled(shown.disconnect);
    // A command without a handler stays disabled whatever the entry's state, since triggering it
    // would do nothing.
    setup_->setEnabled(shown.setup && onSetup);
    search_->setEnabled(shown.search && onSearch);
    upgrade_->setEnabled(shown.upgrade && onUpgrade);
    connectAll_->setEnabled(shown.connectAll);
    add_->setEnabled(shown.add);
    scan_->setEnabled(shown.scan);
    backup_->setEnabled(shown.backup && onBackup);
}

void ServerCommands::connectSelected() {
    if (selected_ >= 0) frame_.controller().connectEntry(selected_);
}

void ServerCommands::connectAll() { frame_.controller().connectAll(false); }

void ServerCommands::disconnectSelected() {
    if (selected_ >= 0) frame_.controller().disconnectEntry(selected_);
    updateEnabling();
}

void ServerCommands::addServer() { addServer(model::ServerRecord{"", "", 0, "", "", false}); }

// Also the way in for servers found by a scan, whose record fills the dialog in advance. The
// callback tells the dialog whether a name is already taken.
void ServerCommands::addServer(const model::ServerRecord& prefilled) {
    ConnectionController& c = frame_.controller();
    CServerItemDlg dialog(CServerItemDlg::Mode::kAdd, prefilled,
                          [&c](const std::string& name) { return c.entryByName(name) != nullptr; },
                          &frame_);
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    const int id = c.addEntry(dialog.record(), &error);
    // A negative id means that nothing was added, and error holds the reason.
    if (id < 0) {
        Prompt::current().warn(&frame_, error);
        return;
    }
    emit entrySelectionWanted(id);
}

void ServerCommands::modifySelected() {
    ConnectionController& c = frame_.controller();
    model::ServerEntry* e = c.entry(selected_);
    if (!e) return;
    // The dialog runs its own event loop, during which the selection can change or the entry can
    // go. From here on only the id is used, not selected_ or the pointer.
    const int id = e->id();
    CServerItemDlg dialog(
        CServerItemDlg::Mode::kModify, e->record(),
        [&c, id](const std::string& name) {
            // The entry may keep its own name; only another entry with that name counts as a
            // clash.
            model::ServerEntry* other = c.entryByName(name);
            return other && other->id() != id;
        },
        &frame_);
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    if (!c.modifyEntry(id, dialog.record(), &error)) {
        Prompt::current().warn(&frame_, error);
        return;
    }
    emit entrySelectionWanted(id);
}

void ServerCommands::deleteSelected() {
    ConnectionController& c = frame_.controller();
    if (!c.entry(selected_)) return;
    QString error;
    // A failure without text is passed over silently; the selection is reset by the entryRemoved
    // signal, not here.
    if (!c.deleteEntry(selected_, &error) && !error.isEmpty()) Prompt::current().warn(&frame_, error);
}

void ServerCommands::scan() {
    CServerSearchDlg dialog(&frame_);
    // Connected before exec(), because the choice arrives while the scan dialog's event loop runs.
    // The add dialog then opens from within that loop.
    connect(&dialog, &CServerSearchDlg::serverChosen, this,
            [this](const model::ServerRecord& record) { addServer(record); });
    dialog.exec();
}

// Needs a live command connection, since the user list comes from the recorder's configuration;
// without one the answer is no, with no message. A refusal warns the user only if the check
// supplied a text.
bool ServerCommands::permitted(int entryId, int permissionBit) {
    model::ServerEntry* e = frame_.controller().entry(entryId);
    SocketClient* command = e ? e->session().command() : nullptr;
    if (!command) return false;
    std::string message;
    if (DVR::checkPermission(command->configuration().users, e->record().userName, permissionBit,
                             &message))
        return true;
    if (!message.empty()) Prompt::current().warn(&frame_, QString::fromStdString(message));
    return false;
}

// A negative channel means the whole server was dropped, otherwise it is the zero-based camera.
// Each return of false comes before any pane is changed, so the caller can treat it as a drop that
// did not happen.
bool ServerCommands::dropOnPane(CVeyraPane& view, int paneIndex, int entryId, int channel) {
    ConnectionController& c = frame_.controller();
    model::ServerEntry* e = c.entry(entryId);
    if (!e || !e->isLoggedIn() || c.isUpgrading(*e) || view.isSearchView()) return false;
    SocketClient* command = e->session().command();
    if (!command || !view.pane(paneIndex)) return false;
    // One local copy serves all cameras, so their hidden and disabled marks come from the same
    // configuration.
    const DVR::Config config = command->configuration();

    // Held to the end of the function: the plan is made from the present bindings, and frames must
    // not be put into panes while cameras are half moved.
    std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
    model::DropPlanner::Cameras cameras;
    // The bound keeps ch inside the entry's camera array even if the session reports more cameras.
    cameras.count = std::min(e->session().cameraCount(), model::ServerEntry::kItems);
    for (int ch = 0; ch < cameras.count; ++ch) {
        const model::CameraItem& item = e->cameras[ch];
        // Only a place in this view counts: a camera in pane 5 of view 2 is given as 5 when
        // dropped on view 2, and as -1 when dropped on view 0.
        cameras.pane[ch] = item.viewIndex == view.slot() ? item.paneIndex : -1;
        cameras.hidden[ch] = config.users.isChannelHidden(e->record().userName, ch);
        const DVR::Camera* cam = config.camera(ch);
        // A camera missing from the configuration counts as enabled.
        cameras.disabled[ch] = cam && !cam->enable;
    }
    // A camera shown in another view leaves it first.
    auto leaveOtherView = [&](int ch) {
        // Cameras already in this view are skipped, because the plan's own lists empty their
        // panes.
        model::CameraItem& item = e->cameras[ch];
        if (item.viewIndex >= 0 && item.viewIndex != view.slot())
            if (CVeyraPane* other = frame_.viewTable().view(item.viewIndex)) other->cameras().emptyPane(item.paneIndex);
    };
    const bool occupied = view.pane(paneIndex)->binding().has_value();
    const model::DropPlan plan = channel < 0
                                     ? model::DropPlanner::groupDrop(paneIndex, cameras)
                                     : model::DropPlanner::cameraDrop(paneIndex, channel, cameras, occupied);
    // Leaves before the selection or a pane is touched.
    if (plan.puts.empty()) return false;
    view.selectPane(paneIndex);

    QStringList carriedLines;
    CVeyraPane::PaneState carried;
    // Panes in the way are emptied first. If the plan says so, sound that was on in one of them
    // passes to the camera being dropped.
    for (int p : plan.emptyFirst) {
        const CVeyraPane::PaneState old = view.cameras().emptyPane(p);
        if (plan.takeOverSound && old.sound) carried.sound = true;
    }
    for (int p : plan.emptyOld) {
        // In a swap the camera at the old pane is taken out, with its lines and sound kept aside,
        // before the other camera moves to swapToPane. The dropped camera is put in by the loop
        // below, so the two are never bound to one pane at once.
        if (plan.swapFromPane >= 0) {
            const CVeyraPane::PaneState moving = view.cameras().takeCamera(p, &carriedLines);
            carried.sound = carried.sound || moving.sound;
            view.cameras().moveCamera(plan.swapFromPane, view, plan.swapToPane);
        } else {
            // A single camera keeps its lines and sound across the move; for a whole server a null
            // is passed and neither is carried over.
            const CVeyraPane::PaneState moving = view.cameras().takeCamera(p, channel >= 0 ? &carriedLines : nullptr);
            if (channel >= 0) carried.sound = carried.sound || moving.sound;
        }
    }
    // Each camera leaves its pane in another view just before it is put here, so it is not shown
    // in two views. Hidden and disabled marks come from the values gathered above.
    for (const model::DropPlan::Put& put : plan.puts) {
        leaveOtherView(put.channel);
        CVeyraPane::PaneState state;
        state.hidden = cameras.hidden[put.channel];
        state.disabled = cameras.disabled[put.channel];
        if (channel >= 0) state.sound = carried.sound;
        view.cameras().putCamera(put.toPane, *e, put.channel, state, channel >= 0 ? carriedLines : QStringList());
    }
    // Channel numbers in the request start at 1 because 0 asks for all cameras: channel 0 is sent
    // as 1, channel 3 as 4. The requests go out after the puts, when the panes are bound.
    if (plan.requestAll)
        command->sendLiveStart(0);
    else
        for (int ch : plan.requestChannels) command->sendLiveStart(static_cast<uint8_t>(ch + 1));
    return true;
}
