/*
 * Connects one playback control to one view and publishes it to the command connection's threads.
 * The constructor builds the control and then enters it in the shared registry; the destructor
 * takes it out first and destroys it second. Frames pass straight through to the view, while
 * status, reports and clock changes are queued to context_ and run the owner's callbacks there.
 */
#include "shell/SearchViewPlayback.h"

#include <QMetaObject>

#include "display/CVeyraPane.h"
#include "model/ServerEntry.h"

// The lock is not recursive, so f must neither call with() again nor create or destroy a
// SearchViewPlayback on this registry. Without a control for the entry, f is not run.
void SearchViewPlayback::Registry::with(int entryId,
                                        const std::function<void(playback::CSearchCtrl&)>& f) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = controls_.find(entryId);
    if (it != controls_.end()) f(*it->second);
}

SearchViewPlayback::SearchViewPlayback(CVeyraPane& view, model::ServerEntry& entry,
                                       std::shared_ptr<Registry> registry, StatusHandler onStatus,
                                       ReportHandler onReport, ClockHandler onClock)
    : view_(view),
      entryId_(entry.id()),
      registry_(std::move(registry)),
      onStatus_(std::move(onStatus)),
      onReport_(std::move(onReport)),
      onClock_(std::move(onClock)),
      requests_(entry.session()),
      control_(std::make_unique<playback::CSearchCtrl>(requests_, *this)) {
    // Done last, when the control is complete, since another thread may use it as soon as it is
    // listed. A control already listed for the entry is replaced.
    std::lock_guard<std::mutex> guard(registry_->lock_);
    registry_->controls_[entryId_] = control_.get();
}

SearchViewPlayback::~SearchViewPlayback() {
    {
        // No connection thread reaches the control from here on; one that is
        // in it now has left when the lock is ours.
        std::lock_guard<std::mutex> guard(registry_->lock_);
        auto it = registry_->controls_.find(entryId_);
        // A newer playback of the same entry may have taken the slot; its control must stay
        // listed.
        if (it != registry_->controls_.end() && it->second == control_.get())
            registry_->controls_.erase(it);
    }
    control_.reset();  // stops the tick timer and waits for a running tick
}

bool SearchViewPlayback::soundAllowed() const {
    return control_->state() == playback::PlaybackState::PlayForward;
}

void SearchViewPlayback::audioPaneChanged(int paneIndex) {
    control_->setAudioPane(paneIndex);
}

void SearchViewPlayback::putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr,
                                  uint8_t* payload, size_t length) {
    view_.putPlaybackFrame(paneIndex, coding, hdr, payload, length);
}

void SearchViewPlayback::statusChanged(const playback::PlaybackStatus& status) {
    QMetaObject::invokeMethod(
        &context_,
        [this, status] {
            if (onStatus_) onStatus_(status);
        },
        Qt::QueuedConnection);
}

void SearchViewPlayback::report(const std::string& text) {
    QMetaObject::invokeMethod(
        &context_,
        [this, text] {
            if (onReport_) onReport_(text);
        },
        Qt::QueuedConnection);
}

void SearchViewPlayback::clockChanged(int64_t) {
    // At most one queued at a time: fast play changes the second often.
    if (!onClock_ || clockPending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            // Cleared before the callback, so a clock change during onClock_ queues another call
            // and is not lost.
            clockPending_ = false;
            onClock_();
        },
        Qt::QueuedConnection);
}
