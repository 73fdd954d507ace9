/*
 * Writes the frames of one pane and channel to a file through one of three writers, chosen at
 * start and reached through a common pointer. Each frame passes a pane and channel check, then its
 * picture is written, then its sound. After these writes the code asks whether the writer is still
 * open, and a closed one ends the recording. A change of size or rate closes the file and opens
 * the next under the same numbering. Functions ending in Locked expect the caller to hold lock_,
 * which is not recursive, so they must not call the public methods.
 */
#include "media/PaneRecorder.h"

#include <cstring>

#include "foundation/ScopedLock.h"
#include "media/CodeTables.h"

namespace media {

namespace {

using Guard = Zu::ScopedLock<std::mutex>;

constexpr size_t kAdpcmPiece = 16;  // IMA ADPCM block of coding 0/2 sound

}  // namespace

std::optional<int> recordingRateCode(uint16_t coding, int cameraRateCode, int frameRateCode) {
    switch (coding) {
        case kCodingH264:
        case kCodingH264Audio:
            return cameraRateCode;
        case kCodingH264Slice:
            return frameRateCode;
        default:
            return std::nullopt;
    }
}

// The table holds rates times 10000, so 15625 becomes 1.5625; 0 stands for a code without an
// entry.
double recordingFramesPerSecond(int rateCode) {
    const int x10000 = framesPerSecondX10000(rateCode);
    return x10000 == 0 ? 30.0 : x10000 / 10000.0;
}

PaneRecorder::PaneRecorder() {
    // Runs inside a write made under lock_.
    avi_.setNextPath([this](const std::string&) { return nextPathLocked(); });
}

PaneRecorder::~PaneRecorder() {
    stop();
}

bool PaneRecorder::start(const std::string& path, int paneIndex, int channel, uint16_t coding,
                         int width, int height, int rateCode, RecordingFormat format) {
    Guard guard(lock_);
    // This must come before file_ is pointed at another writer, or the old file would stay open
    // with nothing left to close it.
    if (recording_) file_->close();
    recording_ = false;
    file_ = format == RecordingFormat::kAvi ? static_cast<RecordingFile*>(&avi_)
            : format == RecordingFormat::kMp4 ? static_cast<RecordingFile*>(&mp4_)
                                              : static_cast<RecordingFile*>(&fragmentedMp4_);
    paneIndex_ = paneIndex;
    channel_ = channel;
    coding_ = coding;
    width_ = width;
    height_ = height;
    rateCode_ = rateCode;
    firstPath_ = path;
    fileNumber_ = 1;
    files_.clear();
    counts_ = Counts{};
    failure_.reset();
    coder_.reset();
    // A failed open is reported by the return value alone: failure_ stays empty and the handler is
    // not called.
    recording_ = openLocked(path);
    return recording_;
}

int PaneRecorder::openError() const {
    Guard guard(lock_);
    return file_->lastError();
}

bool PaneRecorder::openLocked(const std::string& path) {
    const RecordingStreams streams{channel_, width_, height_, recordingFramesPerSecond(rateCode_),
                                   recordingAudio(coding_)};
    if (!file_->open(path, streams)) return false;
    files_.push_back(path);
    videoInFile_ = false;
    return true;
}

std::string PaneRecorder::nextPathLocked() {
    const std::string next = DBAVIFile::numberedPath(firstPath_, &fileNumber_);
    // A file the writer continues in is part of this recording.
    if (recording_ && (files_.empty() || files_.back() != next)) {
        files_.push_back(next);
        videoInFile_ = false;
    }
    return next;
}

bool PaneRecorder::stop() {
    Guard guard(lock_);
    const bool wasOpen = file_->isOpen();
    recording_ = false;
    return wasOpen ? file_->close() : true;
}

bool PaneRecorder::isRecording() const {
    Guard guard(lock_);
    return recording_;
}

std::vector<std::string> PaneRecorder::files() const {
    Guard guard(lock_);
    return files_;
}

PaneRecorder::Counts PaneRecorder::counts() const {
    Guard guard(lock_);
    return counts_;
}

std::optional<PaneRecorder::Failure> PaneRecorder::failure() const {
    Guard guard(lock_);
    return failure_;
}

void PaneRecorder::setFailureHandler(FailureHandler handler) {
    Guard guard(lock_);
    onFailure_ = std::move(handler);
}

std::string PaneRecorder::failureText(const Failure& failure) {
    return "Recording stopped: cannot write '" + failure.path + "' (" +
           (failure.error ? std::strerror(failure.error) : "unknown error") + ")";
}

// Clearing recording_ makes later frames return early, so the handler runs once per recording.
void PaneRecorder::failLocked(const std::string& path) {
    recording_ = false;
    failure_ = Failure{path, file_->lastError()};
    if (onFailure_) onFailure_(*failure_);
}

bool PaneRecorder::isRecording(int paneIndex, int channel) {
    Guard guard(lock_);
    return recording_ && paneIndex == paneIndex_ && channel == channel_;
}

void PaneRecorder::writeFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr,
                              const uint8_t* video, size_t videoLength, bool keyFrame,
                              const uint8_t* audio, size_t audioLength) {
    Guard guard(lock_);
    if (!recording_ || paneIndex != paneIndex_ || hdr.ch() != channel_) return;
    // Widened before multiplying: 1,700,000,000 s gives 1.7e15 µs, far beyond 32 bits.
    const int64_t timeUs = int64_t(hdr.timeSeconds()) * 1000000 + hdr.timeMicroseconds();
    // A false result alone only leaves the frame uncounted; whether the recording has ended is
    // decided by isOpen below.
    if (file_->writeVideo(video, videoLength, keyFrame, timeUs)) {
        ++counts_.videoFrames;
        counts_.bytes += videoLength;
        // Set after the write, because a write that moves on to a next file clears the flag
        // through nextPathLocked.
        videoInFile_ = true;
    }
    if (!file_->isOpen()) {
        // A write error finished the file: the recording has ended.
        failLocked(files_.empty() ? firstPath_ : files_.back());
        return;
    }
    // Sound starts with the file's first picture. The file's sound stream has
    // the format of the coding the recording started with: sound of another
    // coding would not fit it, so it is left out.
    if (videoInFile_ && coding == coding_ && audio && audioLength > 0 && file_->hasAudioStream()) {
        writeAudioLocked(audio, audioLength);
        if (!file_->isOpen()) failLocked(files_.empty() ? firstPath_ : files_.back());
    }
}

void PaneRecorder::writeAudioLocked(const uint8_t* audio, size_t length) {
    if (coding_ == kCodingH264Slice) {
        int16_t samples[CG723Coder::kBlockSamples];
        uint8_t pcm[CG723Coder::kBlockSamples * 2];
        // `at` never passes `length`, so the unsigned subtraction cannot wrap. With 48-byte
        // blocks, 100 bytes give blocks at 0 and 48, and the last 4 bytes are dropped.
        for (size_t at = 0; length - at >= CG723Coder::kBlockBytes && file_->isOpen();
             at += CG723Coder::kBlockBytes) {
            const int n = coder_.decode(audio + at, CG723Coder::kBlockBytes, samples,
                                        CG723Coder::kBlockSamples);
            // A block that does not decode drops the rest of this frame's sound, but the recording
            // goes on.
            if (n <= 0) return;
            for (int i = 0; i < n; ++i) {
                // Low byte first: sample -2 is 0xFFFE and is stored as FE FF.
                pcm[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
                pcm[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
            }
            if (file_->writeAudio(pcm, size_t(n) * 2)) {
                ++counts_.audioChunks;
                counts_.bytes += size_t(n) * 2;
            }
        }
        return;
    }
    // 1024 bytes of sound make 64 pieces, each counted as a chunk; a write that closes the file
    // ends the loop, and writeFrame then reports the failure.
    for (size_t at = 0; length - at >= kAdpcmPiece && file_->isOpen(); at += kAdpcmPiece) {
        if (file_->writeAudio(audio + at, kAdpcmPiece)) {
            ++counts_.audioChunks;
            counts_.bytes += kAdpcmPiece;
        }
    }
}

void PaneRecorder::formatChanged(int paneIndex, const CDataHdr& hdr, int width, int height) {
    Guard guard(lock_);
    if (!recording_ || paneIndex != paneIndex_ || hdr.ch() != channel_) return;
    const int rateCode = hdr.ips();
    if (width == width_ && height == height_ && rateCode == rateCode_) return;
    // The file keeps one size and rate: finish it and go on in the next one.
    file_->close();
    width_ = width;
    height_ = height;
    rateCode_ = rateCode;
    // Cleared before nextPathLocked so that it does not list the name; openLocked lists it once
    // the file is open. Left true, the name would be entered twice.
    recording_ = false;
    const std::string next = nextPathLocked();
    recording_ = openLocked(next);
    if (!recording_) failLocked(next);
}

}  // namespace media
