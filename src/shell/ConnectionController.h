#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/UpgradingServers.h"
#include "protocol/ServerSession.h"
#include "model/ServerEntry.h"
#include "model/ServerRegistry.h"

class CConnectAllThread;
class ConnectionSupervisor;
class QWidget;
class ViewTable;

namespace model {
struct PaneOptions;
}

// Connection management: the server list (entries named by id), connecting
// and disconnecting them singly or all at once, and turning what the
// connection threads report into changes of the user interface. Keeping the
// entries connected through trouble is the supervisor's (ConnectionSupervisor):
// the controller forwards it every connection's beginning and end.
//
// An entry is to stay connected (keepConnected) from its Connect, Connect All
// or automatic connection at start until Disconnect or shutdown.
//
// Threads: every public operation runs on the user-interface thread. The
// connections' hooks run on their own threads; each is forwarded as a queued
// call that carries the entry's id and its own copy of the data, and is
// dropped when the entry has gone meanwhile. Live frames do not queue: they
// are routed on the connection thread through the view table under the
// decode lock. Workers (the connect-all pacer) only pace and post.
class ConnectionController : public QObject {
    Q_OBJECT

  public:
    // Numbers of the notices the connection threads send to the main window,
    // kept to trace them: command connection ended, report, configured,
    // connect failed, status text.
    enum Notice { kEnded = 1124, kReport = 1125, kConfigured = 1126, kConnectFailed = 1127, kStatus = 1128 };

    // Hooks that other parts attach on the connection threads (event list,
    // playback, maintenance): called with the entry's id.
    struct ThreadHooks {
        std::function<void(int entryId, const std::string& server, ServerSession::Link from,
                           const protocol::EventNotice&)>
            eventNotice;
        std::function<void(int entryId, const protocol::EventNotice&, const protocol::EmergencyCall&)>
            emergencyCall;
        std::function<void(int entryId, uint8_t status, uint8_t channel, const uint8_t* block,
                           size_t size)>
            searchData;
        std::function<void(int entryId, const protocol::SearchStartResult&)> searchStartResult;
        // Calendar and minute-map replies; the map's records are valid only
        // during the call.
        std::function<void(int entryId, const protocol::MonthData&)> monthData;
        std::function<void(int entryId, const protocol::RecordMap&)> recordMap;
        std::function<void(int entryId, uint8_t result)> upgradeResult;
    };

    ConnectionController(ViewTable& views, const model::PaneOptions& options,
                         std::string serverListPath, QObject* parent = nullptr);
    ~ConnectionController() override;

    // ---- the list (serverList.ini)
    // Replaces the list with the file's entries. False (the list empty, the
    // file untouched) when the file exists but cannot be read; `error` says why.
    bool loadServerList(QString* error);
    // Rewrites the file whole and atomically; false (old file kept) on failure.
    bool saveServerList(QString* error);
    const std::vector<std::unique_ptr<model::ServerEntry>>& entries() const { return entries_; }
    model::ServerEntry* entry(int id) const;
    model::ServerEntry* entryByName(const std::string& name) const;
    // Lookups over the camera items (list order, first match).
    model::ServerEntry* entryAt(int viewSlot, int paneIndex) const;

    // Adds a new entry (the list stays in name order) and saves; its id, or
    // -1 when the list could not be saved (the entry is not kept then).
    int addEntry(const model::ServerRecord& record, QString* error);
    // Writes the record into the entry and saves; false when it cannot be saved.
    bool modifyEntry(int id, const model::ServerRecord& record, QString* error);
    // Ends the entry's connections, removes it and saves. False with a reason
    // when it is logged in ("Does not delete connected server item") or the
    // list cannot be saved (the entry stays then).
    bool deleteEntry(int id, QString* error);

    // ---- commands
    // "Connect": status "[%s] Connecting....", the default pane layouts, connect;
    // the entry stays connected from now on.
    void connectEntry(int id);
    // "Reconnect now": an entry waiting to retry tries at once (a waiting
    // secondary connection too); the layouts stay as they are.
    void reconnectNow(int id);
    // "Connect All" (autoOnly false) and the start-up's automatic connection
    // (autoOnly true): a worker paces the entries one second apart.
    void connectAll(bool autoOnly);
    bool isConnectAllRunning() const;
    // A reconnect of the entry waits for its time.
    bool isReconnectPending(int id) const;
    ConnectionSupervisor& supervisor() const { return *supervisor_; }
    void stopConnectAll();
    // "Disconnect": no more reconnecting, every connection of the entry ended.
    void disconnectEntry(int id);
    // Ends every connection of every entry (shutdown): no reconnects.
    void disconnectEverything();

    // The pane layouts of the options: each non-empty "DefaultPaneLayoutFile-k"
    // is loaded into the live view of monitor k (the main window's is 0).
    void applyDefaultPaneLayouts();
    // The live view of monitor k (0 the main window's, k the frame of
    // monitor k + 1), set by the window; -1 when the monitor has none.
    void setMonitorView(int monitor, int viewSlot);
    int monitorView(int monitor) const;

    // ---- shutdown support
    struct Flags {
        bool autoConnect = false;
        bool keepConnected = false;
    };
    std::map<int, Flags> flagsSnapshot() const;
    void restoreFlags(const std::map<int, Flags>& flags);
    // Clears keepConnected of every entry (nothing is tried again, and the
    // supervisor rests while closing), and autoConnect of those that have a
    // command connection.
    void clearReconnectFlags();
    // The first entry whose command connection is still connecting or logging
    // in, or null.
    model::ServerEntry* connectingEntry() const;
    // Closing: reports are dropped from now on.
    void setClosing(bool closing) { closing_ = closing; }

    // The addresses whose upgrade result is awaited without a dialog (Setup,
    // Search, Disconnect and Upgrade are refused for them).
    maintenance::UpgradingServers upgrading;
    bool isUpgrading(const model::ServerEntry& entry) const;
    // Ends the connections of every logged-in entry at `host` (a recorder
    // that restarts after an upgrade); entries that are to stay connected
    // reconnect by themselves.
    void endConnectionsOf(const std::string& host);
    // An entry whose upgrade result is awaited without a dialog leaves every
    // view: its cameras leave the live panes (their streams stop), the map
    // video windows of its cameras close, and the parts that show it let go
    // of it (entryWithdrawn). Its connections stay: the result arrives on them.
    void withdrawEntry(int id);

    // Each part sets the hooks it needs when the main window is made, before
    // any connection starts (they are read by the connection threads).
    ThreadHooks& threadHooks() { return hooks_; }
    // Where message boxes are parented.
    void setWindow(QWidget* window) { window_ = window; }
    // Shorter reconnect delays and connect-all pause, for tests.
    void setPacingForTest(int connectAllPauseMs, std::function<double()> random);
    // When the entry's last live frame arrived (steady clock, ms; 0: none).
    int64_t lastFrameMs(int id) const;


  signals:
    void listReset();
    void entryAdded(int id);
    void entryRemoved(int id);
    void entryChanged(int id);            // its record (name, host, ...) changed
    void entryStateChanged(int id);       // connecting, logged in or idle
    void entryConfigured(int id);         // its cameras and alarms are known
    void entryReleased(int id);           // it disconnected: tree items go
    void entryWithdrawn(int id);          // it is being upgraded: views let go of it
    void alarmInputChanged(int id, int index, bool on);
    void alarmOutputChanged(int id, int index, bool on);
    void ptzResult(int id);
    void alarmOutSetResult(int id, int index, bool ok);
    void statusText(const QString& text);  // "Ready" when empty
    void connectAllRunningChanged(bool running);
    void reportShown(const QString& text);  // a report went to the user
    void reconnectScheduled(int id, int delayMs);  // keepConnected: next try after the delay
    // A default pane layout file was applied: `error` is empty when it
    // loaded, else why not ("Failed to open '<path>'", ...).
    void defaultLayoutApplied(const QString& path, const QString& error);
    // A recorder's log notice (event class other than 0: configuration
    // changed, abort, ...), on the user-interface thread. Camera events go
    // to the event list's own queue instead (ThreadHooks::eventNotice).
    void recorderNotice(int id, int eventClass, int code, const QString& text);

  private:
    class Hooks;
    friend class Hooks;
    friend class ConnectionSupervisor;

    int nextId() { return nextId_++; }
    // The entry, when it still exists and `generation` is its current
    // connection's; null for a notice of a connection that has been replaced.
    model::ServerEntry* current(int id, int generation) const;
    std::unique_ptr<model::ServerEntry> makeEntry(const model::ServerRecord& record);
    void sortEntries();
    void startConnect(model::ServerEntry& entry);
    // Ends every connection of the entry now; what they still report is dropped.
    void endConnections(model::ServerEntry& entry);

    // The notices, on the user-interface thread.
    void onEnded(int id);
    void onReport(int id, const QString& text);
    void onConfigured(int id);
    void onConnectFailed(int id, const QString& reason);
    void onSessionStarted(int id);
    void onLinkConnect(int id, ServerSession::Link link, bool connected);
    void onLinkLogin(int id, ServerSession::Link link, bool accepted);
    void onLinkEnded(int id, ServerSession::Link link);
    void report(const QString& text);

    // Everything of the entry's connections goes (map video windows, its
    // search view, tree items) and its connections end; `keepPanes`: its
    // cameras stay in their panes, to come back there, else they leave them.
    void releaseViews(model::ServerEntry& entry, bool keepPanes = false);
    // The cameras into the panes their items name, their streams asked for.
    void putCamerasBack(model::ServerEntry& entry);

    ViewTable& views_;
    const model::PaneOptions& options_;
    const std::string serverListPath_;
    QWidget* window_ = nullptr;
    ThreadHooks hooks_;  // set before any connection starts

    std::vector<std::unique_ptr<model::ServerEntry>> entries_;  // in name order
    int nextId_ = 1;
    bool closing_ = false;
    QStringList reportsOnScreen_;
    std::map<int, int> monitorViews_;  // monitor -> view slot

    std::unique_ptr<CConnectAllThread> connectAll_;
    bool connectAllRunning_ = false;
    int connectAllPauseMs_ = 1000;

    ConnectionSupervisor* supervisor_ = nullptr;  // a child
};
