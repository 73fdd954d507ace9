/*
 * Plays a camera's recent archive in its own live pane and returns the pane to the live picture
 * afterwards. The pane menu leads to start(), which checks login and search permission, begins the
 * pane's replay gate, clears the picture and keeps a PaneReplay in replays_ under view and pane.
 * The menu, a released server, the periodic check and the replay's own finish go through end(),
 * which stops the replay before it touches gate or picture. A destroyed view just has its entry
 * erased.
 */
#include "shell/ReplayPart.h"

#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <map>
#include <memory>
#include <utility>

#include "config/UserTable.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "model/PaneOptions.h"
#include "model/ServerEntry.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "shell/PaneReplay.h"
#include "shell/ServerCommands.h"

namespace {

constexpr int kChoices[] = {10, 30, 60};
constexpr int kWatchMs = 1000;

// Empties the pane's frame path, then sets the hidden and disabled flags again at their present
// values so that both states hold after the reset.
void resetPicture(CPane& p) {
    p.framePath().reset();
    p.setCameraHidden(p.cameraHidden());
    p.setCameraDisabled(p.cameraDisabled());
    p.update();
}

}  // namespace

ReplayPart::ReplayPart(CMainFrame& frame) : QObject(&frame), frame_(frame) {
    frame.addPaneMenuExtension(
        [this](QMenu* menu, CVeyraPane& view, int pane) { addCommands(menu, view, pane); });
    connect(&frame.controller(), &ConnectionController::entryReleased, this,
            [this](int id) { endReplaysOf(id); });
    // A pane whose camera changed, or whose view went, ends its replay.
    auto* watch = new QTimer(this);
    watch->setInterval(kWatchMs);
    connect(watch, &QTimer::timeout, this, &ReplayPart::check);
    watch->start();
}

ReplayPart::~ReplayPart() {
    // Stops the replays without going through end(), so no pane, gate or status bar is touched
    // while the main window is being taken down.
    for (auto& [key, r] : replays_)
        r.replay.reset();
}

void ReplayPart::addCommands(QMenu* menu, CVeyraPane& view, int pane) {
    if (view.kind() != CVeyraPane::Kind::kLive) return;
    CPane* p = view.pane(pane);
    const std::optional<PaneBinding> binding = p ? p->binding() : std::nullopt;
    model::ServerEntry* e = binding ? frame_.controller().entry(binding->entryId) : nullptr;
    const bool replaying = replays_.count({&view, pane}) != 0;
    QMenu* sub = menu->addMenu(QStringLiteral("Replay"));
    for (int seconds : kChoices) {
        QAction* a = sub->addAction(QStringLiteral("Replay last %1 s").arg(seconds), this,
                                    [this, v = QPointer<CVeyraPane>(&view), pane, seconds] {
                                        if (v) start(*v, pane, seconds);
                                    });
        // This is the state when the menu was built; start() tests the login again, since the
        // server may drop while the menu is open.
        a->setEnabled(e && e->isLoggedIn());
    }
    sub->addSeparator();
    sub->addAction(QStringLiteral("Back to live"), this,
                   [this, v = QPointer<CVeyraPane>(&view), pane] {
                       if (v) end(*v, pane, QString());
                   })
        ->setEnabled(replaying);
}

void ReplayPart::start(CVeyraPane& view, int pane, int seconds) {
    CPane* p = view.pane(pane);
    const std::optional<PaneBinding> binding = p ? p->binding() : std::nullopt;
    model::ServerEntry* e = binding ? frame_.controller().entry(binding->entryId) : nullptr;
    if (!e || !e->isLoggedIn()) return;
    if (!frame_.serverCommands().permitted(e->id(), DVR::UserTable::kPermissionSearch)) return;
    // Must come before the gate's begin(): end() closes the gate of the same pane and would undo
    // it for the new replay.
    end(view, pane, QString());  // a replay running in the pane starts over
    const ServerSession::Settings s = e->settings();
    const int model = int(e->session().serverInfo().modelCode);
    // The pane's decoder starts afresh on the replay's first key frame.
    view.replayGates().begin(pane);
    resetPicture(*p);
    p->setStatusCaption(QStringLiteral("REPLAY -%1 s").arg(seconds));
    const Key key{&view, pane};
    QPointer<CVeyraPane> v(&view);
    Replay r;
    r.view = v;
    // The camera as it was at the start; check() compares the pane with this copy.
    r.binding = *binding;
    r.replay = std::make_unique<PaneReplay>(
        frame_.viewTable(), view, pane, binding->camera - 1, model,
        archive::ArchiveClient::Target{e->name(), s.host, s.port, s.userName, s.password},
        seconds,
        [this, v, pane](int64_t ms) {
            if (CPane* shown = v ? v->pane(pane) : nullptr) shown->setStatusCaption(caption(ms));
        },
        [this, v, pane](const QString& why) {
            // Queued from the replay: it ends itself after this call.
            if (v) QTimer::singleShot(0, this, [this, v, pane, why] {
                    if (v) end(*v, pane, why);
                });
        });
    // Stored once the replay is built. A replay that finishes at once is still found by end(),
    // because its finish is put off to the event loop.
    replays_[key] = std::move(r);
    // A view that goes ends its replays at once (it was taken out of the
    // view table before, so no frame reaches it meanwhile).
    connect(&view, &QObject::destroyed, this, [this, key] { replays_.erase(key); });
}

QString ReplayPart::caption(int64_t ms) const {
    // With the date-time caption on, the time is left out here. Otherwise a frame played from
    // 14:05:09 on this PC's clock gives "REPLAY 14:05:09".
    if (frame_.paneOptions().showDateTime) return QStringLiteral("REPLAY");
    return QStringLiteral("REPLAY ") +
           QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

void ReplayPart::end(CVeyraPane& view, int pane, const QString& why) {
    auto it = replays_.find({&view, pane});
    // A pane without a replay is left alone, which lets start() call this unconditionally.
    if (it == replays_.end()) return;
    it->second.replay.reset();  // no replayed frame arrives after this
    replays_.erase(it);
    view.replayGates().end(pane);
    if (CPane* p = view.pane(pane)) {
        resetPicture(*p);
        p->setStatusCaption(QString());
    }
    frame_.statusBar()->showMessage(
        why.isEmpty() ? QStringLiteral("Pane %1: back to live").arg(pane + 1)
                      : QStringLiteral("Pane %1: back to live (%2)").arg(pane + 1).arg(why),
        5000);
}

void ReplayPart::endReplaysOf(int entryId) {
    // The keys are gathered first because end() erases from replays_, which would invalidate the
    // iterator of a loop over the map.
    std::vector<Key> keys;
    for (const auto& [key, r] : replays_)
        if (r.binding.entryId == entryId) keys.push_back(key);
    for (const Key& k : keys)
        if (CVeyraPane* v = replays_[k].view) end(*v, k.second, QString());
}

void ReplayPart::check() {
    std::vector<Key> gone, moved;
    for (const auto& [key, r] : replays_) {
        if (!r.view) {
            gone.push_back(key);
            continue;
        }
        CPane* p = r.view->pane(key.second);
        // An empty binding differs from the stored one too, so a pane that lost its camera ends
        // its replay like one that got another. The timer finds this up to about a second late.
        if (!p || p->binding() != std::optional<PaneBinding>(r.binding)) moved.push_back(key);
    }
    // A view that went was taken out of the view table first: its replay
    // reaches nothing and only has to stop.
    for (const Key& k : gone)
        replays_.erase(k);
    for (const Key& k : moved)
        if (CVeyraPane* v = replays_[k].view) end(*v, k.second, QString());
}

void installReplay(CMainFrame& frame) {
    new ReplayPart(frame);
}
