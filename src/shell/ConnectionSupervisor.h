#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

#include "model/ConnectionSupervision.h"
#include "protocol/ServerSession.h"

class ConnectionController;
class QTimer;

namespace model {
class ServerEntry;
}

// Keeps every server entry that is to stay connected connected, and says how
// each stands: one ConnectionSupervision per entry, fed by the notices the
// controller forwards and by a timer, and its actions carried out on the
// controller's entries (connect, end, reopen one connection, put the cameras
// back, release). It also keeps the texts the window shows of it: the lines
// over the panes of an entry that is not connected, the server tree's icon,
// tooltip and accessible text, and the "Connection lost" / "Connection
// restored" events.
//
// Only the entry's own panes, streams and requests are touched: a reconnect
// of one entry leaves every other as it is.
//
// User-interface thread only.
class ConnectionSupervisor : public QObject {
    Q_OBJECT

  public:
    using Link = ServerSession::Link;
    using Look = model::ConnectionSupervision::Look;
    // The tick: due tries, the connect limit, the frame watch, the texts.
    static constexpr int kTickMs = 250;
    // After a restore, the panes' notices wait this long at most for a new
    // picture.
    static constexpr int kNoticeHoldMs = 10000;

    explicit ConnectionSupervisor(ConnectionController& controller);
    ~ConnectionSupervisor() override;

    // ---- what the controller forwards
    // A connect (by hand: Connect, Connect All; else the start-up's automatic
    // connection and "Reconnect now").
    void connect(int id, bool byUser);
    // Disconnect, shutdown, removal: nothing more is tried.
    void stop(int id);
    void configured(int id);
    // The command connection ended or did not connect; `why` in words.
    void ended(int id, const QString& why);
    void linkConnect(int id, Link link, bool connected);
    void linkLogin(int id, Link link, bool accepted);
    void linkEnded(int id, Link link);
    // A report of the recorder ("[NAME] Invalid Password", ...): false when
    // it is a repeated connect failure the user has been told of already.
    bool mayReport(int id, const QString& text);
    // Another entry's list: forget the entry.
    void forget(int id);
    // Shorter waits for tests: the back-off's jitter (a value in [0, 1)).
    void setRandomForTest(std::function<double()> random) { random_ = std::move(random); }

    // ---- state
    Look look(int id) const;
    // A try of the whole entry waits for its time.
    bool isRetryPending(int id) const;
    // The state words for the tree: "connected", "waiting to retry", ...
    QString stateWords(int id) const;
    // The tooltip's lines after the first: the last error and the next try.
    QStringList details(int id) const;
    // The lines over the entry's panes (empty: none).
    QStringList paneLines(int id) const;
    const model::ConnectionSupervision* supervision(int id) const;

  signals:
    void connectionLost(int id);
    void connectionRestored(int id);

  private:
    struct Entry {
        explicit Entry(const std::function<double()>& random) : machine(random) {}
        model::ConnectionSupervision machine;
        QDateTime lostAt;         // wall clock of the loss, for the pane text
        QString lastErrorClock;   // wall clock of the last error
        QString shownState;       // what the tree was last told, to tell changes
        uint32_t enabledMask = 0; // cameras that send pictures (from the document)
        int64_t errorStamp = 0;   // the machine's lastErrorAt when lastErrorClock was taken
    };

    Entry& entryFor(int id);
    const Entry* find(int id) const;
    static int64_t now();
    void apply(int id, const model::ConnectionSupervision::Actions& a);
    void noteErrorTime(Entry& s);
    void tick();
    void showPaneTexts(model::ServerEntry& e, Entry& s, int64_t t);
    QString failureText(const model::ServerEntry& e, const Entry& s) const;
    bool streamsRequested(const model::ServerEntry& e, const Entry& s) const;

    ConnectionController& controller_;
    std::map<int, Entry> entries_;
    std::function<double()> random_;
    QTimer* timer_ = nullptr;
};
