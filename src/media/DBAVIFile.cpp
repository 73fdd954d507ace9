/*
 * Records one pane's video and sound through a RiffWriter that exists only while a file is open,
 * so a null writer_ stands for the closed state. Public calls take lock_ and hand over to the
 * Locked helpers, which expect it held and never take it again. Both write paths meet in
 * writeChunkLocked, which moves the recording to a further file when the index is full and ends it
 * when a write fails. The stream formats, limits and first path stay in members across such a
 * change, so the next file is opened with the same settings.
 */
#include "media/DBAVIFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "foundation/ScopedLock.h"
#include "media/SFileStream.h"

namespace {

// Empty sound for a file that got none: one chunk of 16 zero bytes.
constexpr uint8_t kEmptyAudio[16] = {};

// Anything stat can reach counts, a directory as well as a file.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

DBAVIFile::DBAVIFile() = default;

DBAVIFile::~DBAVIFile() {
    close();
}

bool DBAVIFile::open(const std::string& path, int channel, int width, int height,
                     double framesPerSecond, int audioBlockAlign, int audioSamplesPerSecond,
                     int audioChannels, int audioFormatTag) {
    Zu::ScopedLock guard(lock_);
    // The running recording ends before the new formats are checked, so a refused open also leaves
    // no file open.
    closeLocked();
    video_ = AviVideoFormat{width, height, framesPerSecond};
    if (!RiffWriter::isValidVideo(video_)) {
        std::printf("DBAVIFile::open AVIFileCreateStream error : %d\n", -EINVAL);
        return false;
    }
    audio_ = AviAudioFormat{};
    if (audioFormatTag != 0) {
        // These values are narrowed to 16 bits below; without the range check 65537 would turn
        // into 1 and pass as valid.
        auto fits = [](int v) { return v > 0 && v <= 0xFFFF; };
        if (fits(audioFormatTag) && fits(audioChannels) && fits(audioBlockAlign) &&
            audioSamplesPerSecond > 0)
            audio_ = AviAudioFormat{uint16_t(audioFormatTag), uint16_t(audioChannels),
                                    uint32_t(audioSamplesPerSecond), uint16_t(audioBlockAlign)};
        // A format tag still 0 here means the range check failed and audio_ kept its defaults.
        if (audio_.formatTag == 0 || !RiffWriter::isValidAudio(audio_)) {
            std::printf("DBAVIFile::makeAudioStreamIME6700 AVIFileCreateStream error : %d\n",
                        -EINVAL);
            return false;
        }
    }
    channel_ = channel;
    firstPath_ = path;
    fileNumber_ = 1;
    lastError_ = 0;
    return openLocked(path);
}

bool DBAVIFile::open(const std::string& path, const media::RecordingStreams& streams) {
    return open(path, streams.channel, streams.width, streams.height, streams.framesPerSecond,
                streams.audio.blockAlign, streams.audio.samplesPerSecond, streams.audio.channels,
                streams.audio.formatTag);
}

bool DBAVIFile::openLocked(const std::string& path) {
    auto writer = std::make_unique<RiffWriter>(
        std::make_unique<SIO::SFileStream>(SIO::SFileStream::kAviBufferSize));
    // The writer stays local until the file is created, so a failure leaves writer_ null and
    // isOpen false.
    if (!writer->create(path, video_, audio_, limits_)) {
        std::printf("DBAVIFile::open AVIFileOpen error %s : %d\n", path.c_str(), writer->error());
        lastError_ = writer->error() ? writer->error() : EIO;
        return false;
    }
    writer_ = std::move(writer);
    path_ = path;
    started_ = false;
    audioWritten_ = false;
    return true;
}

bool DBAVIFile::isOpen() const {
    Zu::ScopedLock guard(lock_);
    return writer_ != nullptr;
}

int DBAVIFile::channel() const {
    Zu::ScopedLock guard(lock_);
    return channel_;
}

bool DBAVIFile::hasAudioStream() const {
    Zu::ScopedLock guard(lock_);
    return writer_ && writer_->hasAudio();
}

std::string DBAVIFile::path() const {
    Zu::ScopedLock guard(lock_);
    return writer_ ? path_ : std::string();
}

// The function is later called with lock_ held, so it must not call back into this object: the
// mutex is not recursive.
void DBAVIFile::setNextPath(NextPath next) {
    Zu::ScopedLock guard(lock_);
    nextPath_ = std::move(next);
}

void DBAVIFile::setLimits(const AviLimits& limits) {
    Zu::ScopedLock guard(lock_);
    limits_ = limits;
}

std::string DBAVIFile::numberedPath(const std::string& firstPath, int* fileNumber) {
    size_t slash = firstPath.rfind('/');
    size_t dot = firstPath.rfind('.');
    // A dot before the last slash belongs to a directory: "/rec.d/cam" gives "/rec.d/cam-2", while
    // "/rec/cam.avi" gives "/rec/cam-2.avi".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = firstPath.size();
    std::string next;
    do {
        next =
            firstPath.substr(0, dot) + "-" + std::to_string(++*fileNumber) + firstPath.substr(dot);
    } while (exists(next) && *fileNumber < 100000);
    return next;
}

// Numbering starts from the first file's name, not the current one, so the third file is
// "cam-3.avi" and not "cam-2-3.avi".
std::string DBAVIFile::defaultNextPath() {
    return numberedPath(firstPath_, &fileNumber_);
}

bool DBAVIFile::continueInNewFile() {
    // Copied first because closeLocked clears path_.
    std::string finished = path_;
    closeLocked();
    std::string next = nextPath_ ? nextPath_(finished) : defaultNextPath();
    std::printf("DBAVIFile::write %s is full, recording goes on in %s\n", finished.c_str(),
                next.c_str());
    if (next.empty()) {
        lastError_ = EINVAL;
        return false;
    }
    return openLocked(next);
}

DBAVIFile::ChunkWrite DBAVIFile::writeChunkLocked(int stream, const uint8_t* bytes, size_t length,
                                                  bool key, void (*reportError)(int error)) {
    RiffWriter::Result r = writer_->writeChunk(stream, bytes, length, key);
    if (r == RiffWriter::Result::kIndexFull) {
        // The new file stays open when kNotKey is returned; it then waits for a key frame with
        // started_ false.
        if (!continueInNewFile()) return ChunkWrite::kFailed;
        // Only a key chunk may start a file.
        if (!key) return ChunkWrite::kNotKey;
        r = writer_->writeChunk(stream, bytes, length, key);
    }
    if (r != RiffWriter::Result::kOk) {
        reportError(writer_ && writer_->error() ? writer_->error() : EINVAL);
        // Only a failed write ends the recording; after another refusal the file stays open for
        // later chunks. The error is read before closeLocked destroys the writer.
        if (r == RiffWriter::Result::kWriteFailed) {
            lastError_ = writer_->error() ? writer_->error() : EIO;
            closeLocked();
        }
        return ChunkWrite::kFailed;
    }
    return ChunkWrite::kWritten;
}

bool DBAVIFile::writeVideo(const uint8_t* bytes, size_t length, bool key, int64_t /*timeUs*/) {
    return writeVideo(bytes, length, key);
}

bool DBAVIFile::writeVideo(const uint8_t* bytes, size_t length, bool key) {
    Zu::ScopedLock guard(lock_);
    if (!writer_) return false;
    // Start the next file at a key frame while the index still has room, so
    // that no picture is lost to the change.
    if (key && started_ && writer_->superIndexRoom() == 0 && !continueInNewFile()) return false;
    if (!started_ && !key) {
        std::printf("DBAVIFile::writeVideo not I frame\n");
        return false;
    }
    const ChunkWrite w = writeChunkLocked(RiffWriter::kVideo, bytes, length, key, [](int error) {
        std::printf("DBAVIFile::writeVideo AVIStreamWrite : Video %d\n", error);
    });
    if (w == ChunkWrite::kNotKey) std::printf("DBAVIFile::writeVideo not I frame\n");
    if (w != ChunkWrite::kWritten) return false;
    // Set only after a successful write. A change of file clears it, so the key frame that opened
    // the new file sets it again here.
    started_ = true;
    return true;
}

bool DBAVIFile::writeAudio(const uint8_t* bytes, size_t length) {
    Zu::ScopedLock guard(lock_);
    if (!writer_ || !writer_->hasAudio() || length == 0) return false;
    // Sound is passed as key, so it may be the first chunk of a new file; video is then still
    // refused until a key frame comes.
    const ChunkWrite w = writeChunkLocked(RiffWriter::kAudio, bytes, length, true, [](int error) {
        std::printf("AVI writing error : Audio 0x%x\n", unsigned(error));
    });
    if (w != ChunkWrite::kWritten) return false;
    audioWritten_ = true;
    return true;
}

int DBAVIFile::lastError() const {
    Zu::ScopedLock guard(lock_);
    return lastError_;
}

bool DBAVIFile::close() {
    Zu::ScopedLock guard(lock_);
    bool ok = closeLocked();
    // Cleared here and not in closeLocked, which also runs between two files of one recording,
    // where the channel must survive.
    channel_ = -1;
    return ok;
}

bool DBAVIFile::closeLocked() {
    if (!writer_) return true;
    bool ok = true;
    if (writer_->isOpen()) {
        if (writer_->hasAudio() && !audioWritten_)
            writer_->writeChunk(RiffWriter::kAudio, kEmptyAudio, sizeof kEmptyAudio, true);
        // A failed write has finalised the file already.
        ok = writer_->isOpen() ? writer_->finish() : false;
    } else {
        ok = false;
    }
    if (!ok)
        std::printf("DBAVIFile::close %s finished after a write error : %d\n", path_.c_str(),
                    writer_->error());
    // Released only after the message above has read its error.
    writer_.reset();
    path_.clear();
    started_ = false;
    audioWritten_ = false;
    return ok;
}
