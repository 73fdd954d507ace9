/*
 * Holds the list of recorder entries, starts and ends their connections, and turns what those
 * connections report into changes of panes, map frames and status text. A command sets
 * keepConnected on an entry and passes the attempt to the supervisor, which then decides about
 * retries. Notices arrive from each entry's Hooks as calls queued to the user-interface thread and
 * are forwarded to the supervisor. Entries are named by id between these steps, because an entry
 * may be deleted while a call is still queued. Pane changes take the decode lock, since live
 * frames are routed to the same panes from the connection threads.
 */
#include "shell/ConnectionController.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "display/MapFrameSlot.h"
#include "display/ViewTable.h"
#include "media/DecodeLock.h"
#include "shell/CConnectAllThread.h"
#include "shell/ConnectionHooks.h"
#include "shell/ConnectionSupervisor.h"
#include "model/PaneOptions.h"
#include "ui/Prompt.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

QString connectingText(const std::string& name) {
    return QStringLiteral("[%1] Connecting....").arg(fromStd(name));
}

}  // namespace

// The views and options are kept by reference, so both must outlive the controller; the path is
// copied.
ConnectionController::ConnectionController(ViewTable& views, const model::PaneOptions& options,
                                           std::string serverListPath, QObject* parent)
    : QObject(parent),
      views_(views),
      options_(options),
      serverListPath_(std::move(serverListPath)) {
    // Made in the body, once every field is initialised, because it is handed a reference to this
    // controller.
    supervisor_ = new ConnectionSupervisor(*this);
}

// The pacer is stopped and waited for first, because its callbacks capture this controller. The
// sessions end next, while the entries and their listeners still exist to take the last hooks.
ConnectionController::~ConnectionController() {
    stopConnectAll();
    if (connectAll_) connectAll_->wait();
    for (auto& e : entries_) e->session().disconnectAll();
}

// The cast holds because makeEntry gives every entry a Hooks as its listener. Example: a notice
// stamped 3 yields null once newGeneration has counted to 4, although the entry itself is still in
// the list.
model::ServerEntry* ConnectionController::current(int id, int generation) const {
    model::ServerEntry* e = entry(id);
    if (!e) return nullptr;
    auto* hooks = static_cast<Hooks*>(e->listener());
    return hooks->generation() == generation ? e : nullptr;
}

// ---------------------------------------------------------------- the list

std::unique_ptr<model::ServerEntry> ConnectionController::makeEntry(
    const model::ServerRecord& record) {
    // Ids only count up, also across a reload of the list, so a late call for a removed entry
    // finds nothing rather than a newcomer with the same id.
    const int id = nextId();
    auto hooks = std::make_unique<Hooks>(*this, id);
    // The entry takes its listener on construction and the listener needs the entry, so the raw
    // pointer is kept before the move and the circle is closed by setEntry.
    Hooks* h = hooks.get();
    auto e = std::make_unique<model::ServerEntry>(id, record, std::move(hooks));
    h->setEntry(e.get());
    return e;
}

// Equal names keep their relative order. Names compare byte by byte, so "Zoo" comes before
// "alpha". Only the owning pointers move, so a ServerEntry pointer taken before a sort stays valid
// after it.
void ConnectionController::sortEntries() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a->name() < b->name();
    });
}

bool ConnectionController::loadServerList(QString* error) {
    // Sessions end before the entries are destroyed, and the supervisor drops each id, because the
    // entries loaded below get new ones.
    for (auto& e : entries_) {
        e->session().disconnectAll();
        supervisor_->forget(e->id());
    }
    entries_.clear();
    model::ServerRegistry::LoadReport report;
    const std::vector<model::ServerRecord> records = model::ServerRegistry::load(serverListPath_, &report);
    if (!report.readable) {
        // Nothing is loaded and nothing will be written over the file.
        if (error) *error = fromStd(report.error);
        emit listReset();
        return false;
    }
    // A partly read file still counts as success: the text is filled in although the result is
    // true, so a caller has to look at both.
    if (!report.skipped.empty() && error) {
        *error = QStringLiteral("These entries of %1 were left out (they stay in the file):\n%2")
                     .arg(fromStd(serverListPath_),
                          fromStd(model::ServerRegistry::skippedText(report.skipped)));
    }
    for (const model::ServerRecord& r : records) entries_.push_back(makeEntry(r));
    sortEntries();
    emit listReset();
    return true;
}

// Writes the records in list order, which is name order. When the registry gives no reason for a
// failure, a general text naming the path takes its place.
bool ConnectionController::saveServerList(QString* error) {
    std::vector<model::ServerRecord> records;
    for (const auto& e : entries_) records.push_back(e->record());
    std::string reason;
    if (model::ServerRegistry::save(serverListPath_, records, &reason)) return true;
    if (error)
        *error = reason.empty() ? QStringLiteral("Failed to save '%1'").arg(fromStd(serverListPath_))
                                : fromStd(reason);
    return false;
}

model::ServerEntry* ConnectionController::entry(int id) const {
    for (const auto& e : entries_)
        if (e->id() == id) return e.get();
    return nullptr;
}

// Names need not be unique here; of several equal ones the first in the list is returned.
model::ServerEntry* ConnectionController::entryByName(const std::string& name) const {
    for (const auto& e : entries_)
        if (e->name() == name) return e.get();
    return nullptr;
}

// Expects a real slot and pane: releaseViews leaves -1 in both fields of a released camera, so
// asking for -1, -1 could match one of those.
model::ServerEntry* ConnectionController::entryAt(int viewSlot, int paneIndex) const {
    for (const auto& e : entries_)
        for (const model::CameraItem& c : e->cameras)
            if (c.viewIndex == viewSlot && c.paneIndex == paneIndex) return e.get();
    return nullptr;
}

// The entry joins the list before the save because saveServerList writes what the list holds. If
// the save fails it is taken out again, and entryAdded is emitted only when the file has it.
int ConnectionController::addEntry(const model::ServerRecord& record, QString* error) {
    entries_.push_back(makeEntry(record));
    // Read before the sort, after which the new entry may no longer be the last one; the rollback
    // finds it by this id.
    const int id = entries_.back()->id();
    sortEntries();
    if (!saveServerList(error)) {
        entries_.erase(std::find_if(entries_.begin(), entries_.end(),
                                    [id](const auto& e) { return e->id() == id; }));
        return -1;
    }
    emit entryAdded(id);
    return id;
}

bool ConnectionController::modifyEntry(int id, const model::ServerRecord& record, QString* error) {
    model::ServerEntry* e = entry(id);
    if (!e) return false;
    // A copy, not a reference, so a failed save can put back the old record, and with the second
    // sort the old position too.
    const model::ServerRecord old = e->record();
    e->setRecord(record);
    sortEntries();
    if (!saveServerList(error)) {
        e->setRecord(old);
        sortEntries();
        return false;
    }
    emit entryChanged(id);
    return true;
}

bool ConnectionController::deleteEntry(int id, QString* error) {
    model::ServerEntry* e = entry(id);
    if (!e) return false;
    if (e->isLoggedIn()) {
        if (error) *error = QStringLiteral("Does not delete connected server item");
        return false;
    }
    // Cleared, and the supervisor stopped, before the views are released, so that no retry starts
    // for an entry on its way out.
    e->keepConnected = false;
    supervisor_->stop(id);
    // Panes it kept while it waited to reconnect let its cameras go.
    releaseViews(*e);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [id](const auto& x) { return x->id() == id; });
    // Moved out of the list instead of destroyed: the save must no longer see it, yet a failed
    // save has to put the same object, with the same id, back in.
    std::unique_ptr<model::ServerEntry> removed = std::move(*it);
    entries_.erase(it);
    if (!saveServerList(error)) {
        entries_.push_back(std::move(removed));
        sortEntries();
        return false;
    }
    // Only after the save succeeded. When entryRemoved is emitted, entry(id) already returns null,
    // so slots have to work from the id alone.
    supervisor_->forget(id);
    emit entryRemoved(id);
    return true;
}

// ---------------------------------------------------------------- commands

void ConnectionController::startConnect(model::ServerEntry& e) {
    auto* hooks = static_cast<Hooks*>(e.listener());
    // Ends the old connections (joining their threads) before the new one
    // starts; their notices still queued are dropped by the new generation.
    e.session().disconnectAll();
    hooks->newGeneration();
    e.session().connectServer(e.settings());
    emit entryStateChanged(e.id());
}

void ConnectionController::endConnections(model::ServerEntry& e) {
    static_cast<Hooks*>(e.listener())->newGeneration();
    e.session().disconnectAll();
}

void ConnectionController::connectEntry(int id) {
    model::ServerEntry* e = entry(id);
    if (!e) return;
    // Also said for an entry that is already logged in, for which nothing more happens.
    emit statusText(connectingText(e->name()));
    if (e->isLoggedIn()) return;
    e->keepConnected = true;
    applyDefaultPaneLayouts();
    supervisor_->connect(id, true);
}

void ConnectionController::reconnectNow(int id) {
    model::ServerEntry* e = entry(id);
    // Only what waits for its time: a try under way goes on.
    if (!e || !e->keepConnected || supervisor_->look(id) != ConnectionSupervisor::Look::Waiting) return;
    // A try of the whole entry says so; a waiting secondary connection is
    // opened again quietly.
    if (supervisor_->isRetryPending(id)) emit statusText(connectingText(e->name()));
    supervisor_->connect(id, false);
}

// The ids are collected here, a worker paces through them, and each one comes back as a queued
// call that does the connecting on the user-interface thread. A second call while one runs is
// ignored.
void ConnectionController::connectAll(bool autoOnly) {
    if (connectAllRunning_) return;
    if (!autoOnly) applyDefaultPaneLayouts();
    std::vector<int> ids;
    // Ids instead of pointers, because an entry can be deleted while the pacer is still working
    // through the list.
    for (const auto& e : entries_)
        if (!autoOnly || e->record().autoConnect) ids.push_back(e->id());
    // Assigning the new thread object destroys the former one, which therefore has to have ended.
    if (connectAll_) connectAll_->wait();
    connectAll_ = std::make_unique<CConnectAllThread>(
        [this, autoOnly](int id) {
            // The pacer calls this on its own thread; the entry, the signals and the supervisor
            // are touched only inside the queued part.
            QMetaObject::invokeMethod(
                this,
                [this, id, autoOnly] {
                    model::ServerEntry* e = entry(id);
                    // Tested when the call runs, not when it was posted: the entry may have gone
                    // or closing may have begun in between.
                    if (!e || closing_) return;
                    emit statusText(connectingText(e->name()));
                    if (e->isLoggedIn()) return;
                    e->keepConnected = true;
                    supervisor_->connect(id, !autoOnly);
                },
                Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The worker posted this near its end, so the wait covers its last steps. Only
                    // then does the flag fall and a new connectAll get through.
                    if (connectAll_) connectAll_->wait();
                    connectAllRunning_ = false;
                    emit connectAllRunningChanged(false);
                },
                Qt::QueuedConnection);
        },
        connectAllPauseMs_);
    connectAll_->setEntries(std::move(ids));
    connectAllRunning_ = true;
    emit connectAllRunningChanged(true);
    if (autoOnly) {
        // The start-up's layouts: only when some entry connects by itself.
        bool any = false;
        for (const auto& e : entries_) any = any || e->record().autoConnect;
        if (any) applyDefaultPaneLayouts();
    }
    // A result other than 0 means no pacer runs. Without lowering the flag here, every later
    // connectAll would return at its first test.
    if (connectAll_->start() != 0) {
        connectAllRunning_ = false;
        emit connectAllRunningChanged(false);
    }
}

bool ConnectionController::isConnectAllRunning() const { return connectAllRunning_; }

// Only asks the pacer to stop. The running flag stays up until the queued finish call lowers it,
// and a caller that needs the thread gone must wait for it, as the destructor does.
void ConnectionController::stopConnectAll() {
    if (connectAll_) connectAll_->stop();
}

void ConnectionController::disconnectEntry(int id) {
    model::ServerEntry* e = entry(id);
    if (!e) return;
    e->keepConnected = false;
    // Read before stop(), which ends the supervision that look() reports on. An entry waiting
    // between two tries is neither logged in nor connecting, yet its look is not Offline, so its
    // panes are still released below.
    const bool pending = supervisor_->look(id) != ConnectionSupervisor::Look::Offline;
    supervisor_->stop(id);
    if (!e->isLoggedIn() && !e->isConnecting() && !pending) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The views are released at once; what the ended connection still
    // reports (its end, a connect failure) is dropped.
    releaseViews(*e);
    // Comes after releaseViews has ended the session: notices queued during that end carry the old
    // number, so current() turns them away.
    static_cast<Hooks*>(e->listener())->newGeneration();
    QApplication::restoreOverrideCursor();
    emit entryStateChanged(id);
}

// Two passes: every entry is first barred from reconnecting, and only then are connections ended,
// so none is tried again while others are being released.
void ConnectionController::disconnectEverything() {
    stopConnectAll();
    for (auto& e : entries_) {
        e->keepConnected = false;
        supervisor_->stop(e->id());
    }
    for (auto& e : entries_) {
        if (!e->hasCommandConnection()) continue;
        releaseViews(*e);
        emit entryStateChanged(e->id());
    }
}

bool ConnectionController::isReconnectPending(int id) const {
    return supervisor_->isRetryPending(id);
}

// An unknown id gives 0, the same as an entry that has had no frame yet.
int64_t ConnectionController::lastFrameMs(int id) const {
    model::ServerEntry* e = entry(id);
    return e ? static_cast<const Hooks*>(e->listener())->lastFrameMs() : 0;
}

void ConnectionController::setMonitorView(int monitor, int viewSlot) {
    // A monitor whose frame closed has no view: its slot may soon hold
    // another monitor's view, which must not get this monitor's layout.
    if (viewSlot < 0)
        monitorViews_.erase(monitor);
    else
        monitorViews_[monitor] = viewSlot;
}

int ConnectionController::monitorView(int monitor) const {
    auto it = monitorViews_.find(monitor);
    return it == monitorViews_.end() ? -1 : it->second;
}

// The index k serves both lists: file 1 goes into the view registered for monitor 1. An empty file
// name, a monitor without a view, or a slot that now holds a search view is passed over without a
// signal.
void ConnectionController::applyDefaultPaneLayouts() {
    for (int k = 0; k < model::PaneOptions::kLayoutFiles; ++k) {
        const std::string& file = options_.defaultPaneLayoutFile[k];
        if (file.empty()) continue;
        auto it = monitorViews_.find(k);
        if (it == monitorViews_.end()) continue;
        CVeyraPane* v = views_.view(it->second);
        if (!v || v->isSearchView()) continue;
        QString error;
        // The loader's own reason is kept when it gives one; the general text only fills in for a
        // failure without a reason. On success the signal carries an empty error.
        if (!v->cameras().loadLayoutFile(fromStd(file), &error) && error.isEmpty())
            error = QStringLiteral("Failed to open '%1'").arg(fromStd(file));
        emit defaultLayoutApplied(fromStd(file), error);
    }
}

// ---------------------------------------------------------------- shutdown support

std::map<int, ConnectionController::Flags> ConnectionController::flagsSnapshot() const {
    std::map<int, Flags> flags;
    for (const auto& e : entries_) flags[e->id()] = {e->record().autoConnect, e->keepConnected};
    return flags;
}

// An entry missing from the snapshot keeps its present flags, and a snapshot id whose entry has
// gone is ignored.
void ConnectionController::restoreFlags(const std::map<int, Flags>& flags) {
    for (auto& e : entries_) {
        auto it = flags.find(e->id());
        if (it == flags.end()) continue;
        e->setAutoConnect(it->second.autoConnect);
        e->keepConnected = it->second.keepConnected;
    }
}

// Nothing is saved here, so to undo this a caller needs a flagsSnapshot taken beforehand, for
// restoreFlags to bring back.
void ConnectionController::clearReconnectFlags() {
    for (auto& e : entries_) {
        e->keepConnected = false;
        if (e->hasCommandConnection()) e->setAutoConnect(false);
    }
}

model::ServerEntry* ConnectionController::connectingEntry() const {
    for (const auto& e : entries_)
        if (e->hasCommandConnection() && e->isConnecting()) return e.get();
    return nullptr;
}

// Goes by host, so two entries that point to the same recorder address both count as upgrading.
bool ConnectionController::isUpgrading(const model::ServerEntry& e) const {
    return upgrading.contains(e.record().host);
}

// Neither keepConnected nor the generation is touched, so notices of this end are still accepted
// and handled like those of any lost connection.
void ConnectionController::endConnectionsOf(const std::string& host) {
    for (auto& e : entries_)
        if (e->record().host == host && e->isLoggedIn()) e->session().disconnectAll();
}

void ConnectionController::withdrawEntry(int id) {
    model::ServerEntry* e = entry(id);
    if (!e) return;
    for (MapFrameSlot* m : views_.mapFrames()) m->releaseEntry(id);
    {
        // Connection threads route live frames under this lock, so no frame meets a half-emptied
        // pane. The block closes before the signal, whose slots thus run without the lock.
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        for (model::CameraItem& camera : e->cameras) {
            CVeyraPane* v = views_.view(camera.viewIndex);
            if (v && v->pane(camera.paneIndex)) v->cameras().emptyPane(camera.paneIndex);
            // The item is reset even when its view or pane no longer exists; releaseViews, by
            // contrast, leaves such an item as it is.
            camera = model::CameraItem{};
        }
    }
    emit entryWithdrawn(id);
}

// The pause is handed to the pacer on construction, so a new value counts from the next connectAll
// on.
void ConnectionController::setPacingForTest(int connectAllPauseMs, std::function<double()> random) {
    connectAllPauseMs_ = connectAllPauseMs;
    supervisor_->setRandomForTest(std::move(random));
}

// ---------------------------------------------------------------- notices

void ConnectionController::onSessionStarted(int id) { emit entryStateChanged(id); }

void ConnectionController::onEnded(int id) {
    model::ServerEntry* e = entry(id);
    if (!e) return;
    const model::ConnectionSupervision* m = supervisor_->supervision(id);
    // Decides which reason is given, before ended() is told and can move the phase on. A
    // connection that reached Connected, or at least received the server info, was answered;
    // otherwise the login is named as the cause.
    const bool answered = (m && m->phase() == model::ConnectionSupervision::Phase::Connected) ||
                          e->session().hasServerInfo();
    supervisor_->ended(id, answered ? QStringLiteral("the connection ended")
                                    : QStringLiteral("the recorder did not answer the login"));
    for (MapFrameSlot* m : views_.mapFrames()) m->refreshItems();
}

void ConnectionController::onLinkConnect(int id, ServerSession::Link link, bool connected) {
    supervisor_->linkConnect(id, link, connected);
}

void ConnectionController::onLinkLogin(int id, ServerSession::Link link, bool accepted) {
    supervisor_->linkLogin(id, link, accepted);
}

void ConnectionController::onLinkEnded(int id, ServerSession::Link link) {
    supervisor_->linkEnded(id, link);
}

void ConnectionController::onReport(int id, const QString& text) {
    // A refusal repeated by each retry is said once.
    if (supervisor_->mayReport(id, text)) report(text);
}

void ConnectionController::report(const QString& text) {
    if (closing_ || text.isEmpty()) return;
    // If the prompt runs an event loop, further reports can arrive while it is open. The same text
    // is then dropped, while a different one is still shown; once the prompt returns, the text may
    // appear again.
    if (reportsOnScreen_.contains(text)) return;
    reportsOnScreen_.append(text);
    emit reportShown(text);
    Prompt::current().warn(window_, text);
    reportsOnScreen_.removeOne(text);
}

void ConnectionController::onConfigured(int id) {
    model::ServerEntry* e = entry(id);
    // The notice was queued, so the command connection may have ended before it is handled.
    if (!e || !e->hasCommandConnection()) return;
    if (e->record().autoConnect) e->keepConnected = true;
    // Told before the signals go out, so that slots asking the supervisor find the connection
    // already configured.
    supervisor_->configured(id);
    emit entryConfigured(id);
    emit entryStateChanged(id);
    // The status bar says so, as it said "Connecting....".
    emit statusText(QStringLiteral("[%1] Connected").arg(fromStd(e->name())));
}

// A failed attempt takes the same path as a lost connection, so the supervisor handles both
// through ended().
void ConnectionController::onConnectFailed(int id, const QString& reason) {
    if (!entry(id)) return;
    supervisor_->ended(id, reason.isEmpty() ? QStringLiteral("the connection could not be made") : reason);
}

void ConnectionController::releaseViews(model::ServerEntry& e, bool keepPanes) {
    // With keepPanes set, the panes and the items' indexes stay, which is how putCamerasBack later
    // finds each camera's place; map windows and connections go either way.
    if (!keepPanes) {
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        for (int ch = 0; ch < model::ServerEntry::kItems; ++ch) {
            model::CameraItem& camera = e.cameras[ch];
            if (camera.viewIndex < 0) continue;
            CVeyraPane* v = views_.view(camera.viewIndex);
            if (!v || !v->pane(camera.paneIndex)) continue;
            v->cameras().takeCamera(camera.paneIndex);
            // Cleared only after takeCamera, which needs the pane index.
            camera.viewIndex = -1;
            camera.paneIndex = -1;
        }
    }
    for (MapFrameSlot* m : views_.mapFrames()) m->releaseEntry(e.id());
    emit entryReleased(e.id());
    // Ends the session after the decode lock has been let go. disconnectAll joins the connection
    // threads, and these take that lock to route frames, so holding it here could leave both sides
    // waiting.
    e.session().disconnectAll();
}

void ConnectionController::putCamerasBack(model::ServerEntry& e) {
    SocketClient* command = e.session().command();
    if (!command) return;
    // One copy for the whole loop, so every channel is judged by the same configuration.
    const DVR::Config config = command->configuration();
    std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
    // With 4 cameras reported, channels 0 to 3 return to their panes and a pane that showed
    // channel 4 or above is emptied. The upper bound keeps the count within the entry's items.
    const int count = std::min(e.session().cameraCount(), model::ServerEntry::kItems);
    for (int ch = 0; ch < model::ServerEntry::kItems; ++ch) {
        model::CameraItem& camera = e.cameras[ch];
        if (camera.viewIndex < 0) continue;
        CVeyraPane* v = views_.view(camera.viewIndex);
        if (!v || !v->pane(camera.paneIndex)) continue;
        if (ch >= count) {
            // The recorder has fewer cameras than it had.
            v->cameras().takeCamera(camera.paneIndex);
            continue;
        }
        CVeyraPane::PaneState state;
        const DVR::Camera* cam = config.camera(ch);
        // A channel without a configuration record is not treated as disabled.
        state.disabled = cam && !cam->enable;
        state.hidden = config.users.isChannelHidden(e.record().userName, ch);
        v->cameras().putCamera(camera.paneIndex, e, ch, state);
        // A channel the login user may not see is never requested.
        if (!state.hidden) command->sendLiveStart(static_cast<uint8_t>(ch + 1));
    }
}
