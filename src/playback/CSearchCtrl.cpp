/*
 * Plays recorded video from several cameras against one clock. Blocks from the recorder become
 * GOPs in queue_; scheduleFramesLocked() puts at most one frame per channel into schedule_ in time
 * order; each tick hands the frames the clock has reached to output_ and asks for more data.
 * Commands, recorder replies and ticks share the state under stateLock_. commandLock_ runs one
 * command at a time and is taken before stateLock_. Requests and output calls are made with
 * stateLock_ released, and a change of direction or place starts a new search through
 * restartSearch().
 */
#include "playback/CSearchCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/ScopedLock.h"
#include "media/CodeTables.h"
#include "protocol/ProtocolTexts.h"

namespace playback {

namespace {

using Guard = Zu::ScopedLock<std::mutex>;

constexpr const char* kFailedToSearchStop = "Failed to search stop";

// The made-up time of a frame that follows one stamped `last`: one frame
// time later, the millisecond part carried into the seconds.
Zu::DateTime madeUpTime(const Zu::DateTime& last, const CDataHdr& hdr) {
    // A frame after 10 s 980000 us at 33000 us a frame gets 11 s 13000 us.
    const int32_t stepUs = frameTimeUs(hdr);
    int32_t seconds = last.seconds();
    int32_t micros = last.microseconds() + stepUs;
    if (micros >= 1000000) {
        seconds += 1;
        micros -= 1000000;
    }
    return Zu::DateTime(seconds, micros);
}

}  // namespace

int32_t frameTimeUs(const CDataHdr& hdr) {
    // The frame's rate code, where it is one of the video standard of its
    // size; else the full rate of that standard (33 ms NTSC, 40 ms PAL).
    const bool pal = hdr.res() > 9;
    const int code = hdr.ips();
    const bool fits = pal ? (code >= 20 && code <= 24) : (code >= 0 && code <= 4);
    const int x10000 = fits ? media::framesPerSecondX10000(code) : 0;
    if (x10000 <= 0) return pal ? 40000 : 33000;
    // The rate is in frames per second times 10000, so 300000 (30 a second) gives 33333 us. The
    // product of 10^10 does not fit in 32 bits, hence the 64-bit arithmetic.
    return int32_t(int64_t(10000) * 1000000 / x10000);
}

CSearchCtrl::CSearchCtrl(SearchRequests& requests, PlaybackOutput& output,
                         std::unique_ptr<TickTimer> timer)
    : requests_(requests),
      output_(output),
      timer_(timer ? std::move(timer) : std::make_unique<MMTickTimer>()) {}

CSearchCtrl::~CSearchCtrl() {
    // The tick's callback holds a bare `this` and reads the queue, so the timer is stopped before
    // anything is torn down.
    timer_->stop();
    queue_.clear();
}

// ---------------------------------------------------------------- set-up

void CSearchCtrl::setChannelCount(int count) {
    Guard g(stateLock_);
    channelCount_ = std::clamp(count, 1, CReadQueue::kChannels);
}

void CSearchCtrl::setRecorderModel(int model) {
    Guard g(stateLock_);
    model_ = model;
}

void CSearchCtrl::setServerName(const std::string& name) {
    Guard g(stateLock_);
    serverName_ = name;
}

void CSearchCtrl::setSearchRangeBegin(const Zu::DateTime& begin) {
    Guard g(stateLock_);
    rangeBegin_ = begin;
    // Setting the begin also moves the clock there, so a position set earlier is lost.
    clockMs_ = int64_t(begin.seconds()) * 1000;
}

void CSearchCtrl::setSearchRangeEnd(const Zu::DateTime& end) {
    Guard g(stateLock_);
    rangeEnd_ = end;
}

void CSearchCtrl::setSearchPosition(int64_t ms) {
    Guard g(stateLock_);
    clockMs_ = ms;
}

void CSearchCtrl::setAudioPane(int pane) {
    Guard g(stateLock_);
    audioPane_ = pane;
}

void CSearchCtrl::setOnlyChannel(int channel) {
    Guard g(stateLock_);
    // An index out of range means all cameras again. The channel count grows when needed, since
    // the tick looks only at channels below it: channel 5 with a count of 4 raises it to 6.
    onlyChannel_ = channel >= 0 && channel < CReadQueue::kChannels ? channel : -1;
    if (onlyChannel_ >= channelCount_) channelCount_ = onlyChannel_ + 1;
}

bool CSearchCtrl::requestData(bool reverse) {
    int only = -1;
    {
        Guard g(stateLock_);
        only = onlyChannel_;
    }
    const uint8_t direction = reverse ? 1 : 0;
    // Cameras count from 1 in requests and from 0 in this class.
    return only >= 0 ? requests_.sendSearchDataRequest(direction, uint8_t(only + 1))
                     : requests_.sendSearchDataRequest(direction);
}

void CSearchCtrl::setKeepAhead(bool on) {
    Guard g(stateLock_);
    keepAhead_ = on;
}

void CSearchCtrl::startSearchAt(const Zu::DateTime& rangeBegin, const Zu::DateTime& rangeEnd,
                                int64_t positionMs, bool backward) {
    stopPlayback();
    setSearchRangeBegin(rangeBegin);
    setSearchRangeEnd(rangeEnd);
    stopPlayback();
    // Has to follow the range's begin, which moves the clock. The play command below then finds
    // the timer stopped and so starts a new search from this position.
    setSearchPosition(positionMs);
    if (backward)
        playBackward();
    else
        playForward();
}

// ---------------------------------------------------------------- state

PlaybackState CSearchCtrl::state() const {
    Guard g(stateLock_);
    return state_;
}

PlaybackState CSearchCtrl::previousState() const {
    Guard g(stateLock_);
    return previous_;
}

int CSearchCtrl::speedIndex() const {
    Guard g(stateLock_);
    return speedIndex_;
}

int64_t CSearchCtrl::clockMs() const {
    Guard g(stateLock_);
    return clockMs_;
}

bool CSearchCtrl::endReached() const {
    Guard g(stateLock_);
    return endReached_;
}

int CSearchCtrl::savedAudioPane() const {
    Guard g(stateLock_);
    return savedAudioPane_;
}

int CSearchCtrl::channelCount() const {
    Guard g(stateLock_);
    return channelCount_;
}

std::string CSearchCtrl::statusText() const {
    Guard g(stateLock_);
    return playback::statusText(state_, speedIndex_);
}

size_t CSearchCtrl::bufferedBytes() const {
    Guard g(stateLock_);
    return queuedBytes_;
}

size_t CSearchCtrl::peakBufferedBytes() const {
    Guard g(stateLock_);
    return peakQueuedBytes_;
}

// ---------------------------------------------------------------- transitions

PlaybackStatus CSearchCtrl::transition(PlaybackState next) {
    // The caller holds stateLock_. The returned status is a copy, to be sent on once that lock is
    // released.
    previous_ = state_;
    state_ = next;
    return statusLocked();
}

PlaybackStatus CSearchCtrl::statusLocked() {
    PlaybackStatus s;
    s.state = state_;
    s.previous = previous_;
    s.speedIndex = speedIndex_;
    s.text = playback::statusText(state_, speedIndex_);
    // Sound follows forward play at x1 only: it comes back on the remembered
    // pane; leaving forward x1 play remembers the pane that sounded.
    if (state_ == PlaybackState::PlayForward && speedIndex_ == 0 && savedAudioPane_ >= 0) {
        // Paused from forward x1 play on pane 2, the branch below stores 2 and reports -1; the
        // next forward x1 play reports 2 again.
        audioPane_ = savedAudioPane_;
        s.soundPane = savedAudioPane_;
    } else {
        if (previous_ == PlaybackState::PlayForward && speedIndex_ == 0)
            savedAudioPane_ = audioPane_;
        s.soundPane = -1;
    }
    return s;
}

// Ended data counts as well: blocks are no longer accepted then, and only a new search brings
// more.
bool CSearchCtrl::restartNeededLocked(bool reverse) const {
    // A new search whenever nothing is running, or the buffered GOPs belong
    // to a search in the other direction.
    return !timer_->running() || bufferReverse_ != reverse || dataEnded_;
}

void CSearchCtrl::stepBackward() {
    Guard c(commandLock_);
    bool restart = false;
    {
        Guard g(stateLock_);
        restart = restartNeededLocked(true);
    }
    // restartSearch() takes stateLock_ itself, and a std::mutex cannot be taken twice by one
    // thread, so the decision is made in a block of its own. commandLock_ stays held, which keeps
    // other commands out in between.
    if (restart) restartSearch(true);
    PlaybackStatus s;
    {
        Guard g(stateLock_);
        stepPending_ = true;
        s = transition(PlaybackState::StepBackward);
    }
    notifyStatus(s);
}

void CSearchCtrl::stepForward() {
    Guard c(commandLock_);
    bool restart = false;
    {
        Guard g(stateLock_);
        restart = restartNeededLocked(false);
    }
    if (restart) restartSearch(false);
    PlaybackStatus s;
    {
        Guard g(stateLock_);
        // Set after the restart, because resetLocked() clears it. The tick takes one step for it
        // and clears it again.
        stepPending_ = true;
        s = transition(PlaybackState::StepForward);
    }
    notifyStatus(s);
}

void CSearchCtrl::playBackward() {
    Guard c(commandLock_);
    bool restart = false;
    int speedRequest = -1;
    {
        Guard g(stateLock_);
        restart = restartNeededLocked(true);
        // Only a repeated press changes the speed; coming from another state keeps the speed
        // index. A press beyond kMaxSpeedIndex goes back to x1 with a new search.
        if (state_ == PlaybackState::PlayBackward) {
            if (++speedIndex_ > kMaxSpeedIndex) {
                speedIndex_ = 0;
                restart = true;
            } else {
                speedRequest = speedIndex_;
            }
        }
    }
    if (restart) restartSearch(true);
    if (!restart && speedRequest >= 0 && searchKindFor(speedRequest) != 0)
        requests_.sendSearchSpeed(searchKindFor(speedRequest));
    PlaybackStatus s;
    {
        Guard g(stateLock_);
        s = transition(PlaybackState::PlayBackward);
    }
    notifyStatus(s);
}

void CSearchCtrl::playForward() {
    Guard c(commandLock_);
    bool restart = false;
    int speedRequest = -1;
    {
        Guard g(stateLock_);
        restart = restartNeededLocked(false);
        if (state_ == PlaybackState::PlayForward) {
            if (++speedIndex_ > kMaxSpeedIndex) {
                speedIndex_ = 0;
                restart = true;
            } else {
                speedRequest = speedIndex_;
            }
        }
    }
    if (restart) restartSearch(false);
    // A restart already carries the kind in its start request, so a speed request is sent only
    // when the running search goes on, and only for a speed whose kind is not 0.
    if (!restart && speedRequest >= 0 && searchKindFor(speedRequest) != 0)
        requests_.sendSearchSpeed(searchKindFor(speedRequest));
    PlaybackStatus s;
    {
        Guard g(stateLock_);
        s = transition(PlaybackState::PlayForward);
    }
    notifyStatus(s);
}

// Neither the timer nor the search is stopped: ticks go on filling the buffer but show no frames,
// so play can resume from what is queued.
void CSearchCtrl::pausePlayback() {
    Guard c(commandLock_);
    PlaybackStatus s;
    {
        Guard g(stateLock_);
        if (state_ == PlaybackState::Paused)
            s = statusLocked();  // a second pause changes nothing
        else
            s = transition(PlaybackState::Paused);
    }
    notifyStatus(s);
}

bool CSearchCtrl::seekTo(int64_t ms) {
    Guard c(commandLock_);
    bool reverse = false;
    {
        Guard g(stateLock_);
        // A clock of 0 stands for "no position yet", so 0 and below are refused as places to go
        // to.
        if (state_ == PlaybackState::Stopped || ms <= 0) return false;
        reverse = isReverse(state_);
        clockMs_ = ms;
        // The next frame of each channel is its first from the new place.
        lastFrameTime_.fill(Zu::DateTime());
    }
    // The state and the speed survive the restart: a seek while paused stays paused and only
    // refills the buffer from the new place.
    restartSearch(reverse);
    return true;
}

void CSearchCtrl::stopPlayback() {
    PlaybackStatus s;
    {
        Guard c(commandLock_);
        stopLocked(&s);
    }
    // Sent after commandLock_ is released, unlike in the other commands.
    notifyStatus(s);
}

// The caller holds commandLock_ but not stateLock_. Nothing is sent to the recorder here; blocks
// still on their way are dropped because accepting_ is false.
void CSearchCtrl::stopLocked(PlaybackStatus* status) {
    {
        Guard g(stateLock_);
        state_ = PlaybackState::Stopped;
        accepting_ = false;  // what the recorder still sends belongs to no search
    }
    // Called without stateLock_, which each tick takes: a stop that waits for a running tick could
    // not return while the lock is held.
    stopTickTimer();
    Guard g(stateLock_);
    // The reset zeroes the clock, so it is saved and put back; the next play then goes on from
    // where the stop came.
    const int64_t clock = clockMs_;
    resetLocked();  // also the previous state: a stop remembers no sound pane
    clockMs_ = clock;
    *status = statusLocked();
}

void CSearchCtrl::stopTickTimer() {
    timer_->stop();
}

void CSearchCtrl::startTickTimer() {
    {
        Guard g(stateLock_);
        if (timer_->running()) return;
        endReached_ = false;
    }
    // The callback runs onPlaybackTick() every kTickMs until stopTickTimer().
    if (!timer_->start(kTickMs, [this] { onPlaybackTick(); }))
        printf("CSearchCtrl::startTickTimer the tick timer did not start\n");
}

// Needs stateLock_. The range, the channel settings, the saved sound pane, accepting_ and
// pendingStarts_ are left alone; a caller that wants to keep the clock, the state or the speed
// saves them first.
void CSearchCtrl::resetLocked() {
    state_ = previous_ = PlaybackState::Stopped;
    speedIndex_ = 0;
    clockMs_ = 0;
    endReached_ = false;
    stepPending_ = false;
    consumed_.fill(0);
    scheduled_.fill(false);
    exhausted_.fill(false);
    asked_.fill(0);
    lastFrameTime_.fill(Zu::DateTime());
    schedule_.clear();
    queue_.clear();
    queuedBytes_ = 0;
    dataEnded_ = false;
    endReport_.clear();
}

// Replaces the running search by one from the clock's position, in this order: timer off, blocks
// refused, stop sent, buffers reset, start sent, timer on. The caller holds commandLock_. State,
// speed and clock are carried over the reset.
void CSearchCtrl::restartSearch(bool reverse) {
    stopTickTimer();
    Zu::DateTime position;
    uint8_t kind = 0;
    {
        Guard g(stateLock_);
        // The recorder is asked from a whole second: a clock of 12345 ms asks from second 12. With
        // no position yet, the range's begin is used.
        position = clockMs_ != 0 ? Zu::DateTime(int32_t(clockMs_ / 1000), 0) : rangeBegin_;
        kind = searchKindFor(speedIndex_);
        accepting_ = false;  // from here on no block of the old search is queued
    }
    // The stop goes out before the queue is reset.
    const bool stopped = requests_.sendSearchStop();
    {
        Guard g(stateLock_);
        const int speed = speedIndex_;
        const PlaybackState state = state_, previous = previous_;
        const int64_t clock = clockMs_;
        resetLocked();
        speedIndex_ = speed;
        state_ = state;
        previous_ = previous;
        clockMs_ = clock;
        bufferReverse_ = reverse;
        // Counted before the start is sent, so that a reply arriving at once on another thread
        // finds its start already counted. A start that fails to go out is taken off again below.
        if (stopped) ++pendingStarts_;
    }
    if (!stopped) {
        output_.report(kFailedToSearchStop);
    } else if (requests_.sendSearchStart(kind, position, reverse)) {
        requestData(reverse);
    } else {
        Guard g(stateLock_);
        --pendingStarts_;
    }
    startTickTimer();
}

// ---------------------------------------------------------------- input

void CSearchCtrl::onSearchStartResult(uint8_t status, uint8_t noData) {
    bool refused = false;
    {
        Guard g(stateLock_);
        if (pendingStarts_ > 0) --pendingStarts_;
        refused = status != 0 || noData != 0;
        // Blocks are accepted only after the reply to the newest start. With two quick seeks
        // pendingStarts_ is 2: the first reply brings it to 1 and blocks are still dropped, the
        // second brings it to 0 and opens the queue.
        if (!refused && pendingStarts_ == 0) accepting_ = true;
    }
    if (!refused) return;
    stopPlayback();
    if (const char* text = protocol::text::searchStartRefusal(status, noData)) output_.report(text);
}

void CSearchCtrl::onSearchData(uint8_t status, uint8_t channel, const uint8_t* block,
                               size_t size) {
    std::string server;
    int layout = 0;
    {
        Guard g(stateLock_);
        if (!accepting_) return;  // a block or status of a search that is over
        if (channel >= 1 && channel <= CReadQueue::kChannels) {
            // An answer, whatever its status, settles one outstanding request of that camera,
            // which lets topUpLocked() ask it again.
            int& asked = asked_[size_t(channel - 1)];
            if (asked > 0) --asked;
            // The camera has nothing more in this direction: it is not asked again.
            if (status == 1) exhausted_[size_t(channel - 1)] = true;
            // Playing that camera alone, it is the end of the data.
            if (status == 1 && channel - 1 == onlyChannel_) status = 22;
        }
        // Copied under the lock, so that the block can be parsed and the report written without
        // it.
        server = serverName_;
        layout = gopLayout(model_);
    }
    if (status == 0) {
        if (block && size > 0) addSearchBlock(block, size, layout);
        return;
    }
    if (status == 1) return;
    std::string report;
    if (const char* text = protocol::text::searchDataStatus(status)) {
        char line[512];
        snprintf(line, sizeof line, protocol::text::kReport, server.c_str(), text);
        report = line;
    }
    if (status == 22) {
        Guard g(stateLock_);
        // With frames still buffered the end is only noted, so that they are played first. With an
        // empty buffer control falls through to the immediate stop and report below.
        if (queue_.total() > 0 || !schedule_.empty()) {
            dataEnded_ = true;  // the tick plays the rest, then pauses and reports
            accepting_ = false;
            endReport_ = report;
            return;
        }
    }
    stopPlayback();
    if (!report.empty()) output_.report(report);
}

int CSearchCtrl::addSearchBlock(const uint8_t* block, size_t length, int layout) {
    if (layout != 0 && layout != 1) {
        printf("CSearchCtrl::addSearchBlock layout:%d refused\n", layout);
        return -1;
    }
    // Built before the lock is taken, so that parsing does not hold up the tick.
    std::unique_ptr<CGop> gop =
        layout == 0 ? CGop::fromCompactBlock(block, length) : CGop::fromPaddedBlock(block, length);
    if (!gop) return -1;  // the builder printed why
    Guard g(stateLock_);
    // Asked again although onSearchData() has tested it: a stop or a new search may have come
    // while the block was parsed.
    if (!accepting_) return -1;
    const int ch = gop->header().ch();
    if (onlyChannel_ >= 0 && ch != onlyChannel_) return -1;  // another camera's
    if (ch >= channelCount_) {
        printf("CSearchCtrl::addSearchBlock ch:%d beyond the %d channels; refused\n", ch,
               channelCount_);
        return -1;
    }
    // Compares with the room left instead of adding up, which cannot overflow as long as
    // queuedBytes_ stays within the limit. With 10 bytes free, a GOP of 10 fits and one of 11 is
    // refused.
    if (gop->capacity() > kMaxQueuedBytes - queuedBytes_) {
        printf("CSearchCtrl::addSearchBlock buffer full (%zu bytes); block refused\n",
               queuedBytes_);
        return -1;
    }
    // The capacity is read before the move below, which leaves gop null.
    queuedBytes_ += gop->capacity();
    peakQueuedBytes_ = std::max(peakQueuedBytes_, queuedBytes_);
    queue_.push(std::move(gop));
    return 0;
}

// ---------------------------------------------------------------- tick

void CSearchCtrl::popFrontLocked(int channel) {
    std::shared_ptr<CGop> done = queue_.pop(channel);
    // Gives back the bytes addSearchBlock() counted, held at 0 so that the unsigned count cannot
    // wrap.
    if (done) queuedBytes_ -= std::min(queuedBytes_, done->capacity());
    consumed_[size_t(channel)] = 0;
}

// Gives each channel without a scheduled frame its next one, then sorts, so that the front of
// schedule_ is the next frame to show. consumed_ counts the frames already shown of the channel's
// front GOP.
void CSearchCtrl::scheduleFramesLocked(bool reverse) {
    bool appended = false;
    for (int ch = 0; ch < channelCount_; ++ch) {
        const size_t c = size_t(ch);
        if (scheduled_[c]) continue;
        // A finished GOP gives way to the channel's next one in the same pass:
        // a channel never leaves the schedule between two GOPs (a frame of
        // another channel far ahead would move the clock to it).
        std::shared_ptr<CGop> gop;
        CDataHdr hdr;
        const uint8_t* payload = nullptr;
        while ((gop = queue_.front(ch))) {
            int n = gop->frameCount();
            // Speed indexes 0 and 1 play every frame; above that only the start of each GOP is
            // shown. At index 3 a GOP of 30 frames gives 30 / 4 = 7, and a very short one still
            // gives its first.
            if (speedIndex_ > 1) n = std::max(1, n / (speedIndex_ + 1));
            if (reverse) n = 1;  // backward: the key frame of each GOP
            // A frame outside its block: the rest of the GOP is dropped.
            if (consumed_[c] <= n - 1 && gop->frame(consumed_[c], &hdr, &payload)) break;
            popFrontLocked(ch);
        }
        if (!gop) continue;
        hdr.setEvent(gop->header().event());
        const Zu::DateTime& last = lastFrameTime_[c];
        // Keeps a channel's times rising in forward play: a stamp equal to or before the last one
        // is replaced by the last time plus one frame time. Seconds of 0 mean that the channel has
        // no earlier frame, so its first stamp is kept.
        if (!reverse && last.seconds() != 0 && last.notEarlierThan(hdr.time())) {
            const Zu::DateTime t = madeUpTime(last, hdr);
            hdr.setTime(uint32_t(t.seconds()), uint32_t(t.microseconds()));
        }
        lastFrameTime_[c] = hdr.time();
        // The entry shares ownership of the GOP, so its frame stays readable after the queue lets
        // the GOP go.
        schedule_.push_back({hdr, std::move(gop), consumed_[c]});
        scheduled_[c] = true;
        appended = true;
    }
    if (!appended) return;
    std::stable_sort(
        schedule_.begin(), schedule_.end(),
        [](const Scheduled& a, const Scheduled& b) { return a.hdr.earlierThan(b.hdr); });
    // Backward play takes the latest frame first.
    if (reverse) std::reverse(schedule_.begin(), schedule_.end());
}

std::vector<uint8_t> CSearchCtrl::topUpLocked() {
    // Each camera that still has recordings ahead keeps its share of the
    // buffer, asked for alone: a camera waiting across a gap in its recording
    // neither starves the others nor piles up GOPs of its own.
    int active = 0;
    for (int ch = 0; ch < channelCount_; ++ch)
        active += !exhausted_[size_t(ch)] && (onlyChannel_ < 0 || ch == onlyChannel_);
    std::vector<uint8_t> cameras;
    if (active == 0) return cameras;
    // The low-water mark plus one GOP per channel, divided among the active cameras and rounded
    // up. With a mark of 20 and 4 channels, 4 active cameras keep 6 each; if 2 are exhausted, the
    // other two keep 12 each.
    const int share = (kLowWater + channelCount_ + active - 1) / active;
    for (int ch = 0; ch < channelCount_; ++ch) {
        const size_t c = size_t(ch);
        if (onlyChannel_ >= 0 && ch != onlyChannel_) continue;
        if (exhausted_[c] || asked_[c] >= kAskedPerChannel) continue;
        // Requests still unanswered count as if their GOPs were here, so the same shortage is not
        // asked for again on the next tick.
        if (queue_.count(ch) + asked_[c] >= share) continue;
        ++asked_[c];
        cameras.push_back(uint8_t(ch + 1));
    }
    return cameras;
}

// Decides everything under stateLock_ and collects it in locals, then delivers frames, requests
// and reports with the lock released, so that a receiver may call the state getters without a
// deadlock.
void CSearchCtrl::onPlaybackTick() {
    std::vector<Delivery> due;
    bool request = false;
    std::vector<uint8_t> topUp;  // cameras (1-based) asked for one GOP each
    bool reverse = false;
    bool paused = false;
    std::string report;
    PlaybackStatus status;
    int64_t clockReport = -1;
    uint16_t coding = 0;
    {
        Guard g(stateLock_);
        reverse = isReverse(state_);
        coding = playbackCoding(model_);
        const int64_t seconds = clockMs_ / 1000;
        if (seconds != 0) {
            // The end is the begin of the range in backward play. A clock still at 0 is not
            // compared, as it has no position yet.
            if (reverse && seconds <= rangeBegin_.seconds()) endReached_ = true;
            if (!reverse && seconds >= rangeEnd_.seconds()) endReached_ = true;
        }
        const int total = queue_.total();
        bool show = true;
        if (dataEnded_) {
            // Nothing more will come: play what is left, then pause.
            if (total == 0 && schedule_.empty() && state_ != PlaybackState::Paused) {
                status = transition(PlaybackState::Paused);
                paused = true;
                report = std::move(endReport_);
                endReport_.clear();
            }
        } else if (total < kLowWater) {
            show = false;  // nothing is shown while fewer than 20 GOPs are buffered
            if (endReached_ && state_ != PlaybackState::Paused) {
                status = transition(PlaybackState::Paused);
                paused = true;
            } else {
                request = true;
            }
        } else if (keepAhead_ && !endReached_) {
            topUp = topUpLocked();
        }
        if (show && state_ == PlaybackState::Paused) show = false;
        // A step state shows frames once per step command; later ticks find stepPending_ cleared
        // and leave the picture as it is.
        if (show && isStep(state_) && !stepPending_) show = false;
        bool stepped = false;
        int64_t stepMs = 0;      // the instant a step moves the view to
        int64_t stepWindow = 0;  // half a frame time: frames of the same instant
        bool stepFound = false;
        while (show) {
            // Runs again after each frame taken, so a channel with several due frames delivers
            // them all in one tick.
            scheduleFramesLocked(reverse);
            if (schedule_.empty()) break;
            Scheduled& f = schedule_.front();
            const int64_t frameMs = f.hdr.timeMs();
            if (clockMs_ == 0) clockMs_ = frameMs;
            // Compared in whole seconds, in both directions: with the clock at 100 s, a frame at
            // 104.9 s is waited for, while one at 105.0 s moves the clock to it.
            if (std::llabs(clockMs_ / 1000 - int64_t(f.hdr.timeSeconds())) >= 5)
                clockMs_ = frameMs;  // re-synchronisation over a gap
            if (stepPending_ && !stepFound) {
                // A step moves the whole view by one frame time: to the next
                // picture's instant, with every camera's picture of it.
                stepFound = true;
                stepMs = frameMs;
                // Microseconds to milliseconds and halved in one division: 33333 us gives 16 ms.
                // In a forward step, frames up to 16 ms after the first belong to the same
                // instant.
                stepWindow = frameTimeUs(f.hdr) / 2000;
            }
            const bool isDue = stepPending_
                                   ? (reverse ? frameMs >= stepMs - stepWindow
                                              : frameMs <= stepMs + stepWindow)
                                   : (reverse ? frameMs >= clockMs_ : frameMs <= clockMs_);
            if (!isDue) break;
            Delivery d;
            // The scheduled header is delivered because it carries the event and a possibly
            // made-up time; the one read again below supplies only the length.
            d.hdr = f.hdr;
            d.gop = f.gop;
            CDataHdr slot;
            if (d.gop->frame(f.frame, &slot, &d.payload)) {
                d.length = slot.size();
                due.push_back(std::move(d));
            }
            const size_t c = f.hdr.ch() < CReadQueue::kChannels ? f.hdr.ch() : 0;
            // Frees the channel's place, so that the next pass of the loop schedules its following
            // frame. `f` refers to the front entry and is not used after the pop.
            scheduled_[c] = false;
            ++consumed_[c];
            schedule_.pop_front();
        }
        if (stepFound) {
            stepPending_ = false;
            // A step puts the clock on the instant shown, so the ordinary advance below is skipped
            // for this tick.
            clockMs_ = stepMs;
            stepped = true;
        }
        if (show && !stepped) {
            // Each speed index doubles the advance: index 2 moves the clock by four tick lengths.
            const int64_t step = int64_t(kTickMs) << speedIndex_;
            clockMs_ += reverse ? -step : step;
        }
        // The clock is reported when its second changes, not on every tick; a step is reported
        // even within the same second.
        if (clockMs_ / 1000 != reportedSecond_ || stepped) {
            reportedSecond_ = clockMs_ / 1000;
            clockReport = clockMs_;
        }
    }
    // Each delivery shares ownership of its GOP, which keeps the payload pointers valid after the
    // lock is released, even if a stop clears the queue meanwhile.
    for (Delivery& d : due)
        if (coding != 0) output_.putFrame(d.hdr.ch(), coding, d.hdr, d.payload, d.length);
    due.clear();
    if (request) requestData(reverse);
    for (uint8_t camera : topUp) {
        if (requests_.sendSearchDataRequest(reverse ? 1 : 0, camera)) continue;
        Guard g(stateLock_);
        // The request did not go out and no answer will settle it, so the count taken in
        // topUpLocked() is given back.
        int& asked = asked_[size_t(camera - 1)];
        if (asked > 0) --asked;
    }
    if (paused) notifyStatus(status);
    if (!report.empty()) output_.report(report);
    if (clockReport >= 0) output_.clockChanged(clockReport);
}

}  // namespace playback
