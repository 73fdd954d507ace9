/*
 * Turns a login that runs on the connection thread into one blocking call. open starts the
 * connection and sleeps on changed_ until a hook, an abort or the timeout settles the outcome; the
 * hooks record state and failure text under lock_. Search replies take a separate path, under
 * repliesLock_, to whichever SearchReplies is bound at that moment.
 */
#include "archive/ArchiveClient.h"

#include <chrono>
#include <cstdio>

#include "protocol/ProtocolTexts.h"

namespace archive {

ArchiveClient::ArchiveClient() = default;

ArchiveClient::~ArchiveClient() {
    // The connection thread calls overrides of this class, so it has to be finished before the
    // members they use are destroyed.
    close();
}

bool ArchiveClient::open(const Target& target, int timeoutMs, std::string* reason) {
    targetName_ = target.name;
    host_ = target.host;
    char line[256];
    {
        std::lock_guard<std::mutex> guard(lock_);
        ready_ = ended_ = false;
        failure_.clear();
        recorderName_.clear();
        // aborted_ is not cleared with the flags above: after an abort this object refuses to open
        // again, with an empty reason.
        if (aborted_) {
            if (reason) reason->clear();
            return false;
        }
    }
    if (start(target.host, target.port, target.userName, target.password) != 0) {
        snprintf(line, sizeof line, "Failed to connect [%s]", name().c_str());
        if (reason) *reason = line;
        return false;
    }
    std::unique_lock<std::mutex> lock(lock_);
    const bool settled = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [this] { return ready_ || ended_ || aborted_; });
    if (ready_ && !aborted_) return true;
    std::string why = failure_;
    // Released before name() and close(): name() takes lock_ itself, and close() waits for a
    // thread whose hooks may need it.
    lock.unlock();
    if (why.empty()) {
        snprintf(line, sizeof line, settled ? "Failed to connect [%s]" : "No answer from '%s'",
                 name().c_str());
        why = line;
    }
    close();
    if (reason) *reason = why;
    return false;
}

void ArchiveClient::abort() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set before stop(), so that an open which has not yet started the connection sees it too.
        aborted_ = true;
        changed_.notify_all();
    }
    stop();
}

void ArchiveClient::close() {
    stop();
    wait();
}

std::string ArchiveClient::name() const {
    if (!targetName_.empty()) return targetName_;
    std::lock_guard<std::mutex> guard(lock_);
    return recorderName_.empty() ? host_ : recorderName_;
}

bool ArchiveClient::ended() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ended_;
}

// ---------------------------------------------------------------- hooks (connection thread)

void ArchiveClient::onConnectFailed() {
    char line[256];
    // name() locks lock_, which is not recursive, so the line is built before the guard is taken.
    snprintf(line, sizeof line, "Failed to connect [%s]", name().c_str());
    std::lock_guard<std::mutex> guard(lock_);
    // A more exact reason stored earlier is kept.
    if (failure_.empty()) failure_ = line;
    ended_ = true;
    changed_.notify_all();
}

void ArchiveClient::onDisconnected() {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    changed_.notify_all();
}

void ArchiveClient::onServerInfo(const protocol::ServerInfo& info) {
    model_ = info.modelCode;
    std::lock_guard<std::mutex> guard(lock_);
    recorderName_ = info.name;
    if (info.protocolVersion != 1) failure_ = protocol::text::kInvalidProtocolVersion;
}

void ArchiveClient::onLoginResult(const protocol::LoginResult& result) {
    if (result.accepted) return;
    const char* text = protocol::text::loginRefusal(result.refusalCode);
    char line[256];
    snprintf(line, sizeof line, protocol::text::kReport, name().c_str(),
             text ? text : "Login refused");
    std::lock_guard<std::mutex> guard(lock_);
    // The waiter is not woken here; the text is kept for open to report if the connection then
    // ends or the time runs out.
    failure_ = line;
}

void ArchiveClient::onConfiguration() {
    std::lock_guard<std::mutex> guard(lock_);
    ready_ = true;
    changed_.notify_all();
}

void ArchiveClient::setReplies(SearchReplies* replies) {
    // The same lock is held during a handover, so a SearchReplies must not call this from its own
    // callback: it would wait for itself.
    std::lock_guard<std::mutex> guard(repliesLock_);
    replies_ = replies;
}

// Connection thread.
void ArchiveClient::onSearchStartResult(const protocol::SearchStartResult& result) {
    std::lock_guard<std::mutex> guard(repliesLock_);
    if (replies_) replies_->searchStarted(result);
}

// Connection thread: the answers to requests still on their way when a
// reader has finished arrive here too and go nowhere.
void ArchiveClient::onSearchData(uint8_t status, uint8_t channel, const uint8_t* block,
                                 size_t size) {
    std::lock_guard<std::mutex> guard(repliesLock_);
    if (replies_) replies_->searchData(status, channel, block, size);
}

}  // namespace archive
