/*
 * Runs the simulated recorder from opening its sockets to joining its last thread. The acceptor
 * hands each new socket to adopt, which wraps it in a session object for its kind, and calls reap
 * to join finished connections and carry out restarts. One mutex guards the document, accounts,
 * sessions, connections and restart times, while joining threads and notifying sessions happen
 * outside it. Connections are owned here; login sessions are only watched through weak pointers
 * and live as long as someone else holds them.
 */
#include "dvrsim/Recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "dvrsim/Acceptor.h"
#include "dvrsim/AudioSession.h"
#include "dvrsim/BackupSession.h"
#include "dvrsim/Codes.h"
#include "dvrsim/CommandSession.h"
#include "dvrsim/ConfigDocument.h"
#include "dvrsim/Discovery.h"
#include "dvrsim/EventSession.h"
#include "dvrsim/LiveSession.h"
#include "dvrsim/SessionGroup.h"

namespace dvrsim {

namespace {

// The cast is needed because a duration in double does not convert by itself to the clock's whole
// ticks; what is left below one tick is cut off.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
}

}  // namespace

// media_ and archive_ are built from the member scenario_, not from the parameter, so scenario_
// must stay declared before both in the class.
Recorder::Recorder(const Options& options, const Scenario& scenario)
    : options_(options),
      scenario_(scenario),
      media_(scenario_, options.model),
      nextLoginId_(options.loginId),
      archive_(scenario_.backup, uint32_t(time(nullptr))) {}

Recorder::~Recorder() {
    stop();
}

int Recorder::cameras() const {
    return cameraCount(options_.model);
}

// The order matters: the sockets come first because the document names the ports really bound, and
// the document and accounts are in place before a thread can ask for them.
bool Recorder::start(std::string* error) {
    if (!options_.journalPath.empty() && !journal_.open(options_.journalPath, error)) return false;
    acceptor_ = std::make_unique<Acceptor>(*this);
    if (!acceptor_->listen(options_.host, options_.port, error)) return false;
    if (options_.discoveryPort != 0) {
        discovery_ = std::make_unique<Discovery>(*this);
        if (!discovery_->bind(options_.host, options_.discoveryPort, error)) return false;
    }
    DocumentInputs in;
    in.scenario = &scenario_;
    in.model = options_.model;
    in.serverName = options_.name;
    in.host = options_.host;
    // Taken from the acceptor, not the options, since a port option of 0 leaves the choice of port
    // to it.
    in.port = acceptor_->basePort();
    in.discoveryPort = discoveryPort();
    in.users = options_.users;
    const std::string document = buildConfigDocument(in, error);
    if (document.empty()) return false;
    // The accounts are the users of the document.
    std::vector<Account> accounts;
    if (!accountsFromDocument(document, &accounts, error)) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        document_ = document;
        accounts_ = accounts;
        // Set even when no restarts are planned; reap checks restartEvery before it looks at this
        // time.
        nextRestart_ = std::chrono::steady_clock::now() + seconds(scenario_.restartEvery);
    }
    if (media_.start() != 0 || acceptor_->start() != 0 ||
        (discovery_ && discovery_->start() != 0)) {
        *error = "cannot start the simulator's threads";
        return false;
    }
    if (scenario_.preEncode) media_.prepareAll();
    return true;
}

// Acceptor first, so that adopt and reap no longer run while the connections are taken down. Media
// goes last because sessions can reach it through media() until they have been joined.
void Recorder::stop() {
    if (acceptor_) {
        acceptor_->stop();
        acceptor_->wait();
    }
    if (discovery_) {
        discovery_->stop();
        discovery_->wait();
    }
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        // Taking the list out lets the joins below run without lock_. A session thread that still
        // wants the lock, say for document(), could otherwise never finish.
        all.swap(connections_);
    }
    // All are told to stop before the first is waited for, so they wind down side by side.
    for (auto& c : all)
        c->stop();
    for (auto& c : all)
        c->wait();
    all.clear();
    media_.stop();
    media_.wait();
}

int Recorder::basePort() const {
    return acceptor_ ? acceptor_->basePort() : -1;
}

int Recorder::discoveryPort() const {
    return discovery_ ? discovery_->port() : 0;
}

// Meant for use after the acceptor exists: before that basePort() is -1, which would become 65535
// in the 16-bit port field.
msg::ServerDescription Recorder::description() const {
    msg::ServerDescription d;
    d.name = options_.name;
    // A model code in the scenario changes only what is announced; cameras() still counts by the
    // model option.
    d.model = uint32_t(scenario_.modelCode != 0 ? scenario_.modelCode : options_.model);
    d.protocolVersion = uint16_t(scenario_.protocolVersion);
    d.port = uint16_t(basePort());
    d.videoStandard = uint8_t(scenario_.videoStandard);
    d.variant = uint8_t(options_.variant);
    d.value = uint16_t(scenario_.deviceWord);
    d.firmware = options_.firmware;
    return d;
}

LoginCheck Recorder::checkLogin(const std::string& user, const std::string& password,
                                Account* matched) {
    std::lock_guard<std::mutex> guard(lock_);
    // The qualifier is needed, as the plain name would find this member function instead of the
    // free one.
    return dvrsim::checkLogin(accounts_, user, password, matched);
}

std::string Recorder::document() {
    std::lock_guard<std::mutex> guard(lock_);
    return document_;
}

// Both checks run before anything is stored, so a refused upload leaves the old document and
// accounts together. The two are replaced under one lock, so a login never sees accounts half
// changed.
bool Recorder::storeDocument(const std::string& document, std::string* why) {
    if (!isWholeDocument(document)) {
        *why = "the document has no end marker";
        return false;
    }
    std::vector<Account> accounts;
    if (!accountsFromDocument(document, &accounts, why)) return false;
    std::vector<std::shared_ptr<SessionGroup>> live;
    {
        std::lock_guard<std::mutex> guard(lock_);
        document_ = document;
        accounts_ = accounts;
        // Locking the weak pointer keeps each group alive until it has been notified, which
        // happens after lock_ is released.
        for (auto& [id, weak] : sessions_)
            if (auto group = weak.lock(); group && !group->ended()) live.push_back(group);
    }
    // Like a recorder whose setup changed, it tells every session (log
    // class 1, code 200); the clients then ask for the document again.
    for (const auto& group : live)
        group->notifyConfigurationChanged();
    return true;
}

std::shared_ptr<SessionGroup> Recorder::openSession(const Account& account) {
    std::lock_guard<std::mutex> guard(lock_);
    // Dropping ended sessions first also frees their login ids for the search below.
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        auto group = it->second.lock();
        it = (!group || group->ended()) ? sessions_.erase(it) : std::next(it);
    }
    uint32_t id = nextLoginId_;
    // With 5 next and 5 still in use, the session gets 6 and the next try starts at 7. After
    // 0xFFFFFFFF the counter wraps to 0, which is passed over for 1.
    while (id == 0 || sessions_.count(id))
        ++id;
    nextLoginId_ = id + 1;
    auto group = std::make_shared<SessionGroup>(id, account.name, scenario_, cameras());
    sessions_[id] = group;
    return group;
}

std::shared_ptr<SessionGroup> Recorder::findSession(uint32_t loginId) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = sessions_.find(loginId);
    if (it == sessions_.end()) return nullptr;
    auto group = it->second.lock();
    // An ended group counts as not found even while someone still holds it; its entry stays until
    // the next openSession.
    return group && !group->ended() ? group : nullptr;
}

void Recorder::adopt(ConnKind kind, int fd) {
    std::shared_ptr<Connection> c;
    switch (kind) {
        case ConnKind::Command:
            c = std::make_shared<CommandSession>(*this, fd);
            break;
        case ConnKind::Live:
            c = std::make_shared<LiveSession>(*this, fd);
            break;
        case ConnKind::Audio:
            c = std::make_shared<AudioSession>(*this, fd);
            break;
        case ConnKind::Event:
            c = std::make_shared<EventSession>(*this, fd);
            break;
        default:
            c = std::make_shared<BackupSession>(*this, fd);
            break;
    }
    // The lock covers the check, the start and the listing, so stop() either finds the connection
    // in the list or has set stopping_ before. As guard is declared after c, it is released before
    // a refused connection is destroyed.
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_ || std::chrono::steady_clock::now() < awayUntil_ || c->start() != 0)
        return;  // the connection closes with c
    connections_.push_back(std::move(c));
}

// Only sets the times; reap ends the connections later, so a session's own thread may call this.
// With 5 seconds away, connections end after 0.3 s and are taken again after 5.3 s, while new ones
// are turned away from this call on.
void Recorder::reboot(double away) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(lock_);
    goingAway_ = now + std::chrono::milliseconds(300);
    awayUntil_ = goingAway_ + seconds(away);
    rebootDue_ = true;
}

void Recorder::reap() {
    std::vector<std::shared_ptr<Connection>> ended;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto now = std::chrono::steady_clock::now();
        // A pending reboot is not overwritten. With restartEvery 60 and restartSeconds 5, a
        // restart at 60 s ends at 65 s and the next is due at 125 s.
        if (scenario_.restartEvery > 0 && !rebootDue_ && now >= nextRestart_) {
            // A scheduled restart: away at once, the next one counted from
            // when it is back.
            goingAway_ = now;
            awayUntil_ = now + seconds(scenario_.restartSeconds);
            nextRestart_ = awayUntil_ + seconds(scenario_.restartEvery);
            rebootDue_ = true;
        }
        // Clearing the flag makes this run once per restart; awayUntil_ alone goes on turning new
        // connections away.
        if (rebootDue_ && now >= goingAway_) {
            rebootDue_ = false;
            printf("Recorder::reboot every connection ends; back in %.1f s\n",
                   std::chrono::duration<double>(awayUntil_ - goingAway_).count());
            for (auto& c : connections_)
                c->stop();
        }
        // Running connections move to the front, in no kept order. One that was just told to stop
        // but still runs stays listed and is joined by a later call.
        auto it =
            std::partition(connections_.begin(), connections_.end(),
                           [](const std::shared_ptr<Connection>& c) { return c->isRunning(); });
        ended.assign(std::make_move_iterator(it), std::make_move_iterator(connections_.end()));
        connections_.erase(it, connections_.end());
    }
    // Joined after lock_ is released, so the other threads need not wait for it.
    for (auto& c : ended)
        c->wait();
}

}  // namespace dvrsim
