/*
 * Holds what the connections of one login share: the live mask, alarm states, camera event bits
 * and two outgoing message boxes. advance() takes the script events that are due, updates the
 * states and queues notices; takeEventMessages() and takeCommandNotices() hand over the boxes and
 * empty them. lock_ guards the states, the boxes and the table of secondary connections, while
 * liveMask_ and ended_ are changed without it. Connections are stopped after lock_ is released.
 */
#include "dvrsim/SessionGroup.h"

#include <ctime>

#include "dvrsim/Codes.h"
#include "dvrsim/Connection.h"

namespace dvrsim {

namespace {

// Messages waiting for a connection that is not there are kept up to this
// many; the oldest go first.
constexpr size_t kBoxLimit = 10000;

}  // namespace

// start_ is the zero point of the script: an event's "at" seconds count from this construction.
SessionGroup::SessionGroup(uint32_t loginId, const std::string& user, const Scenario& scenario,
                           int cameraCount)
    : loginId_(loginId),
      user_(user),
      scenario_(scenario),
      cameraCount_(cameraCount),
      start_(Clock::now()),
      script_(scenario.events) {
    for (int i = 0; i < kChannels; ++i) {
        alarmIn_[size_t(i)] = uint8_t(scenario.alarmIns[size_t(i)].state);
        alarmOut_[size_t(i)] = uint8_t(scenario.alarmOuts[size_t(i)].state);
    }
}

// Channel 0 stands for all cameras, others count from 1. A channel out of range leaves bits at 0,
// which changes nothing in either branch.
void SessionGroup::setLive(int channel, bool on) {
    uint32_t bits = 0;
    if (channel == 0) {
        // Shifting a 32-bit value by 32 is undefined, so that case is handled apart. 16 cameras
        // give 0xFFFF.
        bits = cameraCount_ >= 32 ? 0xFFFFFFFFu : (1u << cameraCount_) - 1;
    } else if (channel >= 1 && channel <= cameraCount_) {
        bits = 1u << (channel - 1);
    }
    if (on) {
        liveMask_.fetch_or(bits);
    } else {
        liveMask_.fetch_and(~bits);
    }
}

uint8_t SessionGroup::alarmIn(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < kChannels ? alarmIn_[size_t(index)] : 0;
}

uint8_t SessionGroup::alarmOut(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < kChannels ? alarmOut_[size_t(index)] : 0;
}

// Changes the state silently, whereas an AlarmOut event of the script also queues a message.
void SessionGroup::setAlarmOut(int index, uint8_t state) {
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= 0 && index < kChannels) alarmOut_[size_t(index)] = state;
}

// channel counts from 0 here, unlike in setLive. Expired camera bits are masked by time rather
// than erased, and alarm input n is reported on the channel with the same index.
uint16_t SessionGroup::eventBits(int channel, Clock::time_point now) const {
    if (channel < 0 || channel >= kChannels) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    uint16_t bits = now < eventUntil_[size_t(channel)] ? eventBits_[size_t(channel)] : 0;
    if (alarmIn_[size_t(channel)]) bits |= kEventAlarmInput;
    return bits;
}

// The caller must hold lock_; this method does not take it.
void SessionGroup::queue(std::deque<msg::Bytes>& box, msg::Bytes m) {
    if (box.size() >= kBoxLimit) box.pop_front();
    box.push_back(std::move(m));
}

// Handles whatever has come due since the last call, so late calls deliver events late but do not
// skip them.
void SessionGroup::advance(Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const uint32_t wallTime = uint32_t(time(nullptr));
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<const ScriptEvent*> due;
    script_.takeDue(elapsed, &due);
    for (const ScriptEvent* e : due) {
        msg::Bytes notice;
        switch (e->kind) {
            case EventKind::Camera: {
                const size_t c = size_t(e->channel - 1);
                const auto until = now + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(e->duration));
                // Bits of a finished event are dropped before the new ones are added, while
                // overlapping events merge and share the later end. Code 1 at 10 s for 5 s and
                // code 2 at 12 s for 1 s give bits 3 until 15 s.
                if (now >= eventUntil_[c]) eventBits_[c] = 0;
                eventBits_[c] = uint16_t(eventBits_[c] | e->code);
                if (until > eventUntil_[c]) eventUntil_[c] = until;
                notice =
                    msg::eventNotice(0, uint16_t(e->code), wallTime, 0, std::to_string(e->channel));
                break;
            }
            case EventKind::Log:
                notice = msg::eventNotice(uint16_t(e->eventClass), uint16_t(e->code), wallTime, 0,
                                          e->text);
                break;
            case EventKind::Emergency:
                notice = msg::eventNotice(1, e->state ? 119 : 120, wallTime, 0,
                                          emergencyText(scenario_.emergencyServer, *e));
                break;
            case EventKind::AlarmIn:
                // Alarm changes go straight to the event box and leave notice empty, so the check
                // after the switch keeps them out of the command box.
                alarmIn_[size_t(e->index)] = uint8_t(e->state);
                queue(eventBox_, msg::alarmInState(uint8_t(e->index), uint8_t(e->state)));
                break;
            case EventKind::AlarmOut:
                alarmOut_[size_t(e->index)] = uint8_t(e->state);
                queue(eventBox_, msg::alarmOutState(uint8_t(e->index), uint8_t(e->state)));
                break;
        }
        if (notice.empty()) continue;
        // Copies for the command box first, because the next line moves the notice away.
        if (reports_) queue(commandBox_, notice);
        queue(eventBox_, std::move(notice));
    }
}

void SessionGroup::notifyConfigurationChanged() {
    msg::Bytes notice = msg::eventNotice(1, 200, uint32_t(time(nullptr)), 0, "Setup Changed.");
    std::lock_guard<std::mutex> guard(lock_);
    if (reports_) queue(commandBox_, notice);
    queue(eventBox_, std::move(notice));
}

// From here on notices are copied to the command box as well; those queued earlier are not added
// afterwards.
void SessionGroup::startReports() {
    std::lock_guard<std::mutex> guard(lock_);
    reports_ = true;
}

// Hands each message over once: a caller that fails to send one cannot get it back from here. The
// clear() is needed because moving the elements out leaves emptied entries in the box.
std::vector<msg::Bytes> SessionGroup::takeEventMessages() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<msg::Bytes> out(std::make_move_iterator(eventBox_.begin()),
                                std::make_move_iterator(eventBox_.end()));
    eventBox_.clear();
    return out;
}

// Stays empty until startReports() has been called.
std::vector<msg::Bytes> SessionGroup::takeCommandNotices() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<msg::Bytes> out(std::make_move_iterator(commandBox_.begin()),
                                std::make_move_iterator(commandBox_.end()));
    commandBox_.clear();
    return out;
}

// The table does not keep a connection alive; its owner must. Attaching the same connection again
// does not stop it.
void SessionGroup::attach(ConnKind kind, const std::shared_ptr<Connection>& connection) {
    std::shared_ptr<Connection> previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = secondaries_[size_t(kind)].lock();
        secondaries_[size_t(kind)] = connection;
    }
    // A second connection of the same kind replaces the first.
    if (previous && previous != connection) previous->stop();
}

// Null when no connection of this kind was attached or it is already gone, so check the result. A
// non-null result keeps the connection alive while held.
std::shared_ptr<Connection> SessionGroup::secondary(ConnKind kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    return secondaries_[size_t(kind)].lock();
}

void SessionGroup::end() {
    ended_ = true;
    std::array<std::shared_ptr<Connection>, 6> all;
    {
        // Takes strong references under the lock and stops the connections outside it, so a stop()
        // that calls back into this group cannot deadlock on lock_.
        std::lock_guard<std::mutex> guard(lock_);
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = secondaries_[i].lock();
    }
    for (auto& c : all)
        if (c) c->stop();
}

}  // namespace dvrsim
