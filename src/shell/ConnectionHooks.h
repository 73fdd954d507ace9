/*
 * Carries what one recorder session reports from its connection threads to the controller, by
 * three routes. Live frames go straight to the view table, replies for search, calendar, emergency
 * calls and upgrades go to the ThreadHooks on the calling thread, and state changes are queued
 * through post, postLink or postAlarm. Those three stamp a call with the generation when the hook
 * fires and compare it through current() when the call runs, so a connection replaced in between
 * has no further effect. Event notices can take both the direct and the queued route.
 */
#pragma once

// The listener of one server entry's session, ConnectionController::Hooks.
// Only ConnectionController.cpp includes this.

#include <QMetaObject>
#include <QString>
#include <atomic>
#include <chrono>

#include "display/ViewTable.h"
#include "model/ServerEntry.h"
#include "shell/ConnectionController.h"

// The listener of one entry's session. Its hooks run on the connection
// threads: it routes live frames at once and forwards everything else to the
// user-interface thread as queued calls that carry the entry's id, the
// connection generation and their own copies of the data.
class ConnectionController::Hooks : public ServerSession::Listener {
  public:
    // The owner is kept by reference; its destructor ends every session before the entries, and
    // with them these listeners, are destroyed.
    Hooks(ConnectionController& owner, int id) : owner_(owner), id_(id) {}

    // makeEntry calls this right after building the entry. Until then the pointer is null, which
    // is why the hooks test it before use.
    void setEntry(const model::ServerEntry* entry) { entry_ = entry; }
    // User-interface thread: a new connection starts; notices of the old one
    // that are still queued are dropped.
    int newGeneration() { return ++generation_; }
    int generation() const { return generation_.load(); }

    // When the last live frame arrived (steady clock, ms; 0: none). Any thread.
    int64_t lastFrameMs() const { return lastFrameMs_.load(std::memory_order_relaxed); }

    void onConnectFailed() override {
        // The command connection, valid during its own hook.
        SocketClient* command = entry_ ? entry_->session().command() : nullptr;
        // Turned into a string of its own here, as the connection cannot be asked later. Without a
        // command connection it stays empty, and the controller puts a general reason in its
        // place.
        const QString reason =
            command ? QString::fromStdString(command->connectFailure()) : QString();
        // The queued call captures the controller and plain values, not this: the listener dies
        // with its entry, possibly before the call runs. Because the controller is also the
        // context object, Qt discards the call if the controller is destroyed first.
        ConnectionController* c = &owner_;
        const int id = id_;
        // Read on the connection thread as the hook fires; reading it inside the queued call would
        // always give the current number and let old notices through.
        const int g = generation();
        QMetaObject::invokeMethod(
            c, [c, id, g, reason] { if (c->current(id, g)) c->onConnectFailed(id, reason); },
            Qt::QueuedConnection);
    }
    void onDisconnected() override { post(&ConnectionController::onEnded); }
    void onSecondaryConnect(ServerSession::Link link, bool connected) override {
        postLink([link, connected](ConnectionController* c, int id) { c->onLinkConnect(id, link, connected); });
    }
    void onSecondaryLogin(ServerSession::Link link, const protocol::LoginResult& result) override {
        // Only the flag is taken along, since the result is a reference that need not outlive this
        // hook.
        const bool accepted = result.accepted;
        postLink([link, accepted](ConnectionController* c, int id) { c->onLinkLogin(id, link, accepted); });
    }
    void onSecondaryEnded(ServerSession::Link link) override {
        postLink([link](ConnectionController* c, int id) { c->onLinkEnded(id, link); });
    }
    // Server info and login result lead to the same handler, and their contents are not forwarded:
    // the signal merely says that the entry's state has changed.
    void onServerInfo(const protocol::ServerInfo&) override {
        post(&ConnectionController::onSessionStarted);
    }
    void onLoginResult(const protocol::LoginResult&) override {
        post(&ConnectionController::onSessionStarted);
    }
    void onConfiguration() override { post(&ConnectionController::onConfigured); }
    void onReport(const std::string& text) override {
        const QString copy = QString::fromStdString(text);
        const int g = generation();
        ConnectionController* c = &owner_;
        const int id = id_;
        QMetaObject::invokeMethod(
            c, [c, id, g, copy] { if (c->current(id, g)) c->onReport(id, copy); },
            Qt::QueuedConnection);
    }
    void onLiveFrame(ServerSession::Link, const CDataHdr& header, uint8_t* payload,
                     size_t size) override {
        // Noted before routing, so a frame counts as a sign of life even when no view shows it.
        // Relaxed order is enough because no other data is published through this value.
        lastFrameMs_.store(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count(),
                           std::memory_order_relaxed);
        if (entry_) owner_.views_.routeLiveFrame(*entry_, header.codec(), header, payload, size);
    }
    void onEventNotice(ServerSession::Link from, const protocol::EventNotice& notice) override {
        if (owner_.hooks_.eventNotice && entry_)
            // The session's copy of the name: the entry's record belongs to
            // the user-interface thread, which may rewrite it meanwhile.
            owner_.hooks_.eventNotice(id_, entry_->session().name(), from, notice);
        // Class 0 ends here, having gone to the thread hook only. Any other class, say 2, has been
        // offered to that hook and is also queued as a recorderNotice.
        if (notice.eventClass == 0) return;
        ConnectionController* c = &owner_;
        const int id = id_;
        const int eventClass = notice.eventClass;
        const int code = notice.code;
        const QString text = QString::fromStdString(notice.text);
        // Checks that the entry exists but not the generation, so a log notice queued just before
        // a reconnect is still delivered.
        QMetaObject::invokeMethod(
            c, [c, id, eventClass, code, text] { if (c->entry(id)) emit c->recorderNotice(id, eventClass, code, text); },
            Qt::QueuedConnection);
    }
    void onEmergencyCall(const protocol::EventNotice& notice,
                         const protocol::EmergencyCall& call) override {
        if (owner_.hooks_.emergencyCall) owner_.hooks_.emergencyCall(id_, notice, call);
    }
    void onAlarmInState(ServerSession::Link, const protocol::AlarmInState& state) override {
        postAlarm(true, state.index, state.active);
    }
    void onAlarmOutState(ServerSession::Link, const protocol::AlarmOutState& state) override {
        postAlarm(false, state.index, state.on);
    }
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override {
        // Runs on the connection thread with the caller's block passed on uncopied, so the
        // attached function must do its own hand-over to another thread.
        if (owner_.hooks_.searchData) owner_.hooks_.searchData(id_, status, channel, block, size);
    }
    void onSearchStartResult(const protocol::SearchStartResult& result) override {
        if (owner_.hooks_.searchStartResult) owner_.hooks_.searchStartResult(id_, result);
    }
    void onMonthData(const protocol::MonthData& data) override {
        if (owner_.hooks_.monthData) owner_.hooks_.monthData(id_, data);
    }
    void onRecordMap(const protocol::RecordMap& map) override {
        if (owner_.hooks_.recordMap) owner_.hooks_.recordMap(id_, map);
    }
    void onUpgradeResult(uint8_t result) override {
        if (owner_.hooks_.upgradeResult) owner_.hooks_.upgradeResult(id_, result);
    }
    void onPtzResult(const std::array<uint8_t, 3>&) override {
        ConnectionController* c = &owner_;
        const int id = id_;
        // The reply's bytes are not passed on; receivers learn only which entry answered.
        QMetaObject::invokeMethod(c, [c, id] { emit c->ptzResult(id); }, Qt::QueuedConnection);
    }
    void onAlarmOutSetResult(const std::array<uint8_t, 3>& result) override {
        ConnectionController* c = &owner_;
        const int id = id_;
        // Byte 0 is the outcome, with 0 for success, and byte 1 the output's index: a reply
        // starting 0, 2 reports output 2 as set, one starting 1, 2 reports it as failed.
        const int index = result[1];
        const bool ok = result[0] == 0;
        QMetaObject::invokeMethod(c, [c, id, index, ok] { emit c->alarmOutSetResult(id, index, ok); },
                                  Qt::QueuedConnection);
    }

  private:
    // The callable is copied into the queued call and is given the controller and id as arguments,
    // so it needs to capture only the values of its own notice.
    template <class Call>
    void postLink(Call call) {
        ConnectionController* c = &owner_;
        const int id = id_;
        const int g = generation();
        QMetaObject::invokeMethod(
            c, [c, id, g, call] { if (c->current(id, g)) call(c, id); }, Qt::QueuedConnection);
    }
    // For handlers that need nothing but the id; whatever else they use is read from the entry
    // when they run.
    void post(void (ConnectionController::*handler)(int)) {
        ConnectionController* c = &owner_;
        const int id = id_;
        const int g = generation();
        QMetaObject::invokeMethod(
            c, [c, id, g, handler] { if (c->current(id, g)) (c->*handler)(id); },
            Qt::QueuedConnection);
    }
    void postAlarm(bool input, int index, bool on) {
        ConnectionController* c = &owner_;
        const int id = id_;
        const int g = generation();
        QMetaObject::invokeMethod(
            c,
            [c, id, g, input, index, on] {
                // The generation check keeps a replaced connection from overwriting the new one's
                // alarm states.
                model::ServerEntry* e = c->current(id, g);
                // The index comes from the recorder's message, so it is checked against the array
                // size before use; one out of range is dropped silently.
                if (!e || index < 0 || index >= model::ServerEntry::kItems) return;
                if (input) {
                    // Stored before the signal, so that a slot reading the entry already finds the
                    // new state.
                    e->alarmInputs[index].active = on;
                    emit c->alarmInputChanged(id, index, on);
                } else {
                    e->alarmOutputs[index].active = on;
                    emit c->alarmOutputChanged(id, index, on);
                }
            },
            Qt::QueuedConnection);
    }

    ConnectionController& owner_;
    // Constant after construction, so both threads may read it without a lock.
    const int id_;
    const model::ServerEntry* entry_ = nullptr;  // set once, before the session starts
    // Atomic because the user-interface thread counts it up while connection threads read it to
    // stamp their notices.
    std::atomic<int> generation_{0};
    std::atomic<int64_t> lastFrameMs_{0};
};
