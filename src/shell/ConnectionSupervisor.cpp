/*
 * Feeds each connection event, and a repeating timer, into the state machine of the server entry
 * concerned, and carries out the Actions the machine returns. Most inputs end in apply(), the one
 * place that drives the controller from those Actions; stop() and mayReport() only update the
 * machine and what hangs on it. Times handed to a machine come from now(), while the clock texts
 * shown to the user are taken separately from the wall clock. The state queries at the end only
 * read, and answer for an id without an entry too.
 */
#include "shell/ConnectionSupervisor.h"

#include <QMetaObject>
#include <QTimer>
#include <chrono>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "display/ViewTable.h"
#include "model/ConnectionTexts.h"
#include "model/ServerEntry.h"
#include "shell/ConnectionController.h"
#include "shell/ConnectionHooks.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

QStringList toLines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& l : lines) out << fromStd(l);
    return out;
}

}  // namespace

// The controller is the QObject parent and deletes this object, which in turn owns the timer.
// Ticks start at construction and run over whatever entries the controller has at that moment.
ConnectionSupervisor::ConnectionSupervisor(ConnectionController& controller)
    : QObject(&controller), controller_(controller) {
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    QObject::connect(timer_, &QTimer::timeout, this, &ConnectionSupervisor::tick);
    timer_->start();
}

ConnectionSupervisor::~ConnectionSupervisor() = default;

// Milliseconds of a monotonic clock: setting the system time neither shortens nor stretches a
// wait. Only differences between two values mean anything, so they are not for display.
int64_t ConnectionSupervisor::now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Creates the entry on first use, passing random_ to its machine. The returned reference stays
// valid while other ids are added or erased, as std::map guarantees, but not after forget() for
// the same id.
ConnectionSupervisor::Entry& ConnectionSupervisor::entryFor(int id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) it = entries_.emplace(id, Entry(random_)).first;
    return it->second;
}

const ConnectionSupervisor::Entry* ConnectionSupervisor::find(int id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

const model::ConnectionSupervision* ConnectionSupervisor::supervision(int id) const {
    const Entry* s = find(id);
    return s ? &s->machine : nullptr;
}

// ---------------------------------------------------------------- inputs

void ConnectionSupervisor::connect(int id, bool byUser) {
    apply(id, entryFor(id).machine.connect(now(), byUser));
}

void ConnectionSupervisor::stop(int id) {
    Entry& s = entryFor(id);
    s.machine.stop();
    // No Actions come back from stop(), so apply() is not involved and the pane texts are
    // refreshed here.
    if (model::ServerEntry* e = controller_.entry(id)) showPaneTexts(*e, s, now());
}

void ConnectionSupervisor::forget(int id) { entries_.erase(id); }

void ConnectionSupervisor::configured(int id) {
    Entry& s = entryFor(id);
    if (model::ServerEntry* e = controller_.entry(id)) {
        // Rebuilt from zero so that a camera switched off in the new configuration drops out.
        // Without a command connection the mask stays 0, and streamsRequested() then answers
        // false.
        s.enabledMask = 0;
        if (SocketClient* command = e->session().command()) {
            const DVR::Config config = command->configuration();
            for (int ch = 0; ch < 16; ++ch)
                if (const DVR::Camera* camera = config.camera(ch); camera && camera->enable)
                    s.enabledMask |= 1u << ch;
        }
    }
    apply(id, s.machine.configured(now()));
}

void ConnectionSupervisor::ended(int id, const QString& why) {
    model::ServerEntry* e = controller_.entry(id);
    if (!e) return;
    // keepConnected is read from the entry at each event, so a change of that setting counts from
    // the next event on.
    apply(id, entryFor(id).machine.ended(now(), e->keepConnected, why.toStdString()));
}

void ConnectionSupervisor::linkConnect(int id, Link link, bool connected) {
    model::ServerEntry* e = controller_.entry(id);
    if (!e) return;
    apply(id, entryFor(id).machine.linkConnect(now(), link, connected, e->keepConnected));
}

void ConnectionSupervisor::linkLogin(int id, Link link, bool accepted) {
    model::ServerEntry* e = controller_.entry(id);
    if (!e) return;
    apply(id, entryFor(id).machine.linkLogin(now(), link, accepted, e->keepConnected));
}

void ConnectionSupervisor::linkEnded(int id, Link link) {
    model::ServerEntry* e = controller_.entry(id);
    if (!e) return;
    // The object that ended is not the one in the session any more when a
    // newer one is logged in already.
    if (e->session().isLoggedIn(link)) return;
    apply(id, entryFor(id).machine.linkEnded(now(), link, e->keepConnected));
}

bool ConnectionSupervisor::mayReport(int id, const QString& text) {
    Entry& s = entryFor(id);
    // The machine decides whether the text is news. It may note an error while doing so, hence the
    // clock update before returning either answer.
    const bool say = s.machine.sayReport(now(), text.toStdString());
    noteErrorTime(s);
    return say;
}

// Pairs the machine's monotonic error time with a readable one. The wall clock is read only when
// the stamp has changed; otherwise each later call would move the time shown for an old error.
void ConnectionSupervisor::noteErrorTime(Entry& s) {
    if (s.machine.lastErrorAt() == s.errorStamp) return;
    s.errorStamp = s.machine.lastErrorAt();
    s.lastErrorClock = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"));
}

// ---------------------------------------------------------------- actions

QString ConnectionSupervisor::failureText(const model::ServerEntry& e, const Entry& s) const {
    return QStringLiteral("Failed to connect [%1]\n%2:%3: %4")
        .arg(fromStd(e.name()), fromStd(e.record().host))
        .arg(e.record().port)
        .arg(fromStd(s.machine.lastError()));
}

// The order matters: old connections end and panes are released before a new connect starts, and
// the signals go out last, when the entry's state and pane texts are up to date. An unknown id or
// an empty set of Actions does nothing beyond noting the error time.
void ConnectionSupervisor::apply(int id, const model::ConnectionSupervision::Actions& a) {
    Entry& s = entryFor(id);
    noteErrorTime(s);
    if (!a.any()) return;
    model::ServerEntry* e = controller_.entry(id);
    if (!e) return;
    const int64_t t = now();
    // Set before showPaneTexts() below, which prints this time in the pane lines.
    if (a.lost) s.lostAt = QDateTime::currentDateTime();
    if (a.endConnections) controller_.endConnections(*e);
    if (a.keepPanes || a.releasePanes) {
        controller_.releaseViews(*e, a.keepPanes);
        emit controller_.statusText(QString());
    }
    if (a.startConnect) controller_.startConnect(*e);
    for (Link l : a.reopen) {
        std::printf("ConnectionSupervisor [%s] reopening the %s connection\n", e->name().c_str(),
                    ServerSession::linkName(l));
        // A reopen that cannot even start is reported to the machine as a failed connect, so its
        // answer, such as a later retry, is carried out by a nested apply().
        if (!e->session().reopenSecondary(l))
            apply(id, s.machine.linkConnect(t, l, false, e->keepConnected));
    }
    if (a.requestStreams) controller_.putCamerasBack(*e);
    // Negative means no retry was scheduled; 0 is announced like any other delay. The signal only
    // informs: the try itself comes from a later tick().
    if (a.retryInMs >= 0) {
        std::printf("ConnectionController::scheduleReconnect [%s] in %d ms\n", e->name().c_str(),
                    a.retryInMs);
        emit controller_.reconnectScheduled(id, a.retryInMs);
    }
    if (a.reportFailure) {
        // Shown from the event loop: a box opened here would run it nested,
        // in the middle of these actions.
        const QString text = failureText(*e, s);
        ConnectionController* c = &controller_;
        // The text is built now, so it describes this failure even if the state has moved on by
        // the time it is shown. With the controller as context object, Qt drops the call if the
        // controller is destroyed first.
        QMetaObject::invokeMethod(c, [c, text] { c->report(text); }, Qt::QueuedConnection);
    }
    // The calls and signals above can lead to the entry being removed or replaced. Only the
    // pointer is compared, so a stale one is not dereferenced.
    if (controller_.entry(id) != e) return;
    showPaneTexts(*e, s, t);
    emit controller_.entryStateChanged(id);
    if (a.lost) emit connectionLost(id);
    if (a.restored) emit connectionRestored(id);
}

// ---------------------------------------------------------------- time

bool ConnectionSupervisor::streamsRequested(const model::ServerEntry& e, const Entry& s) const {
    const SocketClient* command = e.session().command();
    if (!command) return false;
    for (int ch = 0; ch < 16; ++ch)
        if ((s.enabledMask & (1u << ch)) && command->isLiveRequested(ch + 1)) return true;
    return false;
}

void ConnectionSupervisor::tick() {
    if (controller_.closing_) return;
    const int64_t t = now();
    // The ids are copied first because the actions run in the loop may change the controller's
    // list; each id is then looked up afresh.
    std::vector<int> ids;
    for (const auto& e : controller_.entries()) ids.push_back(e->id());
    for (int id : ids) {
        model::ServerEntry* e = controller_.entry(id);
        if (!e) continue;
        Entry& s = entryFor(id);
        const auto* hooks = static_cast<const ConnectionController::Hooks*>(e->listener());
        const model::ConnectionSupervision::Actions a =
            s.machine.tick(t, e->keepConnected, hooks->lastFrameMs(), streamsRequested(*e, s));
        // Sent before apply() starts the connect, so the message precedes whatever the connect
        // itself reports.
        if (a.startConnect)
            emit controller_.statusText(QStringLiteral("[%1] Connecting....").arg(fromStd(e->name())));
        apply(id, a);
        // Looked up again, since apply() may have led to the removal of the entry.
        e = controller_.entry(id);
        if (!e) continue;
        showPaneTexts(*e, s, t);
        // The tree follows the texts that change with time (the next try).
        QString shown = stateWords(id) + details(id).join(QLatin1Char('\n'));
        // The tick runs four times a second; comparing with the last text keeps the tree from
        // being updated when nothing visible has changed.
        if (shown != s.shownState) {
            s.shownState = shown;
            emit controller_.entryStateChanged(id);
        }
    }
}

// Sets or clears the notice on each pane that shows one of the entry's cameras. Cameras without a
// view, and views or panes that do not exist, are passed over.
void ConnectionSupervisor::showPaneTexts(model::ServerEntry& e, Entry& s, int64_t t) {
    const QStringList lines = toLines(model::ConnectionTexts::paneLines(
        s.machine, t, s.lostAt.toString(QStringLiteral("hh:mm:ss")).toStdString()));
    // With a restore at 50000, the notice is held up to 59999 and cleared from 60000 on. A
    // restoredAt() of 0 means there was no restore, so the notice goes at once.
    const bool hold = s.machine.restoredAt() != 0 && t - s.machine.restoredAt() < kNoticeHoldMs;
    for (const model::CameraItem& camera : e.cameras) {
        if (camera.viewIndex < 0) continue;
        CVeyraPane* v = controller_.views_.view(camera.viewIndex);
        CPane* p = v ? v->pane(camera.paneIndex) : nullptr;
        if (!p) continue;
        if (!lines.isEmpty()) {
            p->setConnectionNotice(lines);
        } else if (p->connectionNotice().active()) {
            // Back: the old picture keeps its notice until a new one comes.
            if (hold)
                p->holdConnectionNoticeUntilNewPicture();
            else
                p->setConnectionNotice({});
        }
    }
}

// ---------------------------------------------------------------- state

ConnectionSupervisor::Look ConnectionSupervisor::look(int id) const {
    const Entry* s = find(id);
    // An id that was never used or has been forgotten reads as Offline, and no entry is created
    // for asking.
    return s ? s->machine.look() : Look::Offline;
}

bool ConnectionSupervisor::isRetryPending(int id) const {
    const Entry* s = find(id);
    return s && s->machine.phase() == model::ConnectionSupervision::Phase::Waiting;
}

QString ConnectionSupervisor::stateWords(int id) const {
    return QString::fromLatin1(model::ConnectionTexts::lookWords(look(id)));
}

QStringList ConnectionSupervisor::details(int id) const {
    const Entry* s = find(id);
    QStringList out;
    if (!s) return out;
    if (!s->machine.lastError().empty())
        out << QStringLiteral("Last error: %1 (%2)")
                   .arg(fromStd(s->machine.lastError()), s->lastErrorClock);
    // A running try takes precedence over the countdown, so at most one of the two lines appears.
    // A negative nextTryIn() means no try is due and adds nothing.
    if (s->machine.isTrying()) {
        out << QString::fromLatin1(model::ConnectionTexts::kConnecting);
    } else if (const int64_t in = s->machine.nextTryIn(now()); in >= 0) {
        out << fromStd(model::ConnectionTexts::retryText(in));
    }
    return out;
}

QStringList ConnectionSupervisor::paneLines(int id) const {
    const Entry* s = find(id);
    if (!s) return {};
    return toLines(model::ConnectionTexts::paneLines(
        s->machine, now(), s->lostAt.toString(QStringLiteral("hh:mm:ss")).toStdString()));
}
