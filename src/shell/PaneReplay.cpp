#include "shell/PaneReplay.h"

#include <QMetaObject>
#include <QPointer>
#include <ctime>

#include "display/CVeyraPane.h"
#include "display/ViewTable.h"
#include "media/DecodeLock.h"

namespace {

constexpr int kOpenTimeoutMs = 10000;

}  // namespace

PaneReplay::PaneReplay(ViewTable& table, CVeyraPane& view, int paneIndex, int channel, int model,
                       const archive::ArchiveClient::Target& target, int secondsBack,
                       ClockHandler onClock, EndHandler onEnd)
    : table_(table),
      view_(&view),
      slot_(view.slot()),
      paneIndex_(paneIndex),
      secondsBack_(secondsBack),
      onClock_(std::move(onClock)),
      onEnd_(std::move(onEnd)) {
    control_.setRecorderModel(model);
    control_.setChannelCount(16);
    control_.setOnlyChannel(channel);
    control_.setServerName(target.name);
    client_.setReplies(this);
    const int64_t now = int64_t(time(nullptr));
    const int64_t from = now - secondsBack;
    QPointer<PaneReplay> self(this);
    starter_ = std::thread([this, self, target, from, now] {
        std::string reason;
        if (!client_.open(target, kOpenTimeoutMs, &reason)) {
            if (!reason.empty()) report(reason);
            postEnd();
            return;
        }
        // From `secondsBack` ago on, with no end before an hour from now:
        // it plays on until the recorder has nothing more or the user ends it.
        control_.startSearchAt(Zu::DateTime(int32_t(from - 1), 0), Zu::DateTime(int32_t(now + 3600), 0),
                               from * 1000, false);
    });
}

PaneReplay::~PaneReplay() {
    endPosted_ = true;  // nothing more is posted
    client_.abort();    // a connect or an answer awaited ends at once
    if (starter_.joinable()) starter_.join();
    control_.stopPlayback();  // waits for a running tick
    client_.close();
}

void PaneReplay::putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                          size_t length) {
    (void)paneIndex;  // the camera's channel; it goes to the replaying pane
    std::unique_lock<media::DecodeMutex> decodeHeld(media::decodeLock());
    CVeyraPane* v = table_.view(slot_);
    if (v != view_) return;  // the view went
    v->putReplayFrame(paneIndex_, coding, hdr, payload, length, decodeHeld);
}

void PaneReplay::statusChanged(const playback::PlaybackStatus& status) {
    // Any thread. Once it plays, a replay that pauses (the recorder has
    // nothing more) or stops (it refused) has ended; the stops before its
    // search began do not count.
    if (status.state == playback::PlaybackState::PlayForward) {
        started_ = true;
        return;
    }
    if (started_) postEnd();
}

void PaneReplay::postEnd() {
    if (endPosted_.exchange(true)) return;
    // Two hops: a report posted right after this state reaches the user
    // interface first.
    QPointer<PaneReplay> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->ended(QString::fromStdString(self->lastReport_));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void PaneReplay::clockChanged(int64_t clockMs) {
    QPointer<PaneReplay> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, clockMs] {
            if (self && self->onClock_) self->onClock_(clockMs);
        },
        Qt::QueuedConnection);
}

void PaneReplay::report(const std::string& text) {
    QPointer<PaneReplay> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text] {
            if (self) self->lastReport_ = text;
        },
        Qt::QueuedConnection);
}

void PaneReplay::searchStarted(const protocol::SearchStartResult& result) {
    control_.onSearchStartResult(result.status, result.noData);
}

void PaneReplay::searchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) {
    control_.onSearchData(status, channel, block, size);
}

void PaneReplay::ended(const QString& why) {
    if (onEnd_) onEnd_(why);  // may delete this object: nothing follows
}
