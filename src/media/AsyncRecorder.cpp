/*
 * Passes frames from the delivering threads to a recorder through a byte-limited queue that one
 * writer thread empties. writeFrame and formatChanged append items under lock_ and signal wake_;
 * run takes them in order and does the file work with the lock released. start and stop first
 * clear active_, so that new items are turned away, then wait in drain until the writer is idle,
 * and only then touch recorder_ themselves.
 */
#include "media/AsyncRecorder.h"

namespace media {

// The thread starts running at once; writer_ is the last member declared, so the mutex, conditions
// and queue it uses already exist.
AsyncRecorder::AsyncRecorder() : writer_([this] { run(); }) {}

AsyncRecorder::~AsyncRecorder() {
    stop();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock so that the writer cannot miss it between testing its condition and
        // going to sleep.
        quit_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

bool AsyncRecorder::start(const std::string& path, int paneIndex, int channel, uint16_t coding,
                          int width, int height, int rateCode, RecordingFormat format) {
    active_ = false;
    drain();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A wait left over from the previous recording would otherwise drop the first frames of
        // this one.
        waitKey_ = false;
    }
    dropped_ = 0;
    if (!recorder_.start(path, paneIndex, channel, coding, width, height, rateCode, format))
        return false;
    paneIndex_ = paneIndex;
    channel_ = channel;
    // Set last, so a thread that sees the recording active also sees its pane and channel.
    active_ = true;
    return true;
}

bool AsyncRecorder::stop() {
    active_ = false;
    drain();
    return recorder_.stop();
}

bool AsyncRecorder::isRecording() const { return active_ && recorder_.isRecording(); }

bool AsyncRecorder::isRecording(int paneIndex, int channel) {
    return active_ && paneIndex == paneIndex_ && channel == channel_;
}

void AsyncRecorder::writeFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr,
                               const uint8_t* video, size_t videoLength, bool keyFrame,
                               const uint8_t* audio, size_t audioLength) {
    if (!active_) return;
    const size_t bytes = videoLength + audioLength;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (waitKey_ && !keyFrame) {
            ++dropped_;
            return;
        }
        // The subtraction cannot wrap below zero. With 60 MiB queued, 4 MiB are free and a 5 MiB
        // frame is dropped; a key frame is refused in the same way, and the wait then goes on.
        if (bytes > kMaxQueuedBytes - std::min(queuedBytes_, kMaxQueuedBytes)) {
            // The disk cannot keep up: drop rather than hold the decoder or
            // grow without bound; go on from the next key frame.
            ++dropped_;
            waitKey_ = true;
            return;
        }
        waitKey_ = false;
        Item item;
        item.paneIndex = paneIndex;
        item.coding = coding;
        item.hdr = hdr;
        item.video.assign(video, video + videoLength);
        item.keyFrame = keyFrame;
        if (audio && audioLength) item.audio.assign(audio, audio + audioLength);
        queuedBytes_ += bytes;
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void AsyncRecorder::formatChanged(int paneIndex, const CDataHdr& hdr, int width, int height) {
    if (!active_) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Item item;
        item.formatChange = true;
        item.paneIndex = paneIndex;
        item.hdr = hdr;
        item.width = width;
        item.height = height;
        // Adds nothing to queuedBytes_ and is never dropped, so the change keeps its place among
        // the frames around it.
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void AsyncRecorder::drain() {
    std::unique_lock<std::mutex> guard(lock_);
    // An empty queue is not enough: the item being written has already left it, and writing_
    // stands for that one.
    idle_.wait(guard, [this] { return queue_.empty() && !writing_; });
}

void AsyncRecorder::run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) {
            // Quitting is looked at only once the queue is empty, so items still queued are
            // written first.
            if (quit_) return;
            continue;
        }
        Item item = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // The lock is free during the write, so delivering threads can go on queuing while the
        // disk is slow.
        guard.unlock();
        if (item.formatChange) {
            recorder_.formatChanged(item.paneIndex, item.hdr, item.width, item.height);
        } else {
            recorder_.writeFrame(item.paneIndex, item.coding, item.hdr, item.video.data(),
                                 item.video.size(), item.keyFrame,
                                 item.audio.empty() ? nullptr : item.audio.data(), item.audio.size());
        }
        guard.lock();
        // Subtracted only after the write, so the item in hand still counts towards the limit.
        queuedBytes_ -= std::min(queuedBytes_, item.video.size() + item.audio.size());
        writing_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace media
