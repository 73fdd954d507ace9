#include "media/Mp4File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/SafeFile.h"
#include "foundation/ScopedLock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace media {

namespace {

using Guard = Zu::ScopedLock<std::mutex>;

constexpr int kIoBufferSize = 64 * 1024;
constexpr int kVideoTimeBase = 90000;
constexpr int64_t kGapUs = 1000000;  // a capture time this far beyond the rate starts a gap

// The parameter sets (NAL types 7 and 8) of an Annex B access unit, each
// with a four-byte start code.
std::vector<uint8_t> parameterSets(const uint8_t* data, size_t length) {
    std::vector<uint8_t> out;
    size_t i = 0;
    auto startCodeAt = [&](size_t at) {
        return length - at >= 3 && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
    };
    while (i < length && !startCodeAt(i))
        ++i;
    while (i < length) {
        const size_t begin = i + 3;
        size_t end = begin;
        while (end < length && !startCodeAt(end))
            ++end;
        size_t last = end;
        // The zero of a following four-byte start code belongs to it.
        while (last > begin && data[last - 1] == 0 && end < length)
            --last;
        if (begin < last) {
            const int type = data[begin] & 0x1F;
            if (type == 7 || type == 8) {
                const uint8_t code[4] = {0, 0, 0, 1};
                out.insert(out.end(), code, code + 4);
                out.insert(out.end(), data + begin, data + last);
            }
        }
        i = end;
    }
    return out;
}

}  // namespace

Mp4File::Mp4File(bool fragmented) : fragmented_(fragmented) {}

Mp4File::~Mp4File() {
    close();
}

int Mp4File::writePacket(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<Mp4File*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->fd_, buffer + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            self->error_ = errno;
            return AVERROR(errno);
        }
        done += int(n);
    }
    self->written_ += uint64_t(size);
    return size;
}

int64_t Mp4File::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Mp4File*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return fstat(self->fd_, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(self->fd_, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

bool Mp4File::open(const std::string& path, const RecordingStreams& streams) {
    Guard guard(lock_);
    closeLocked();
    if (streams.width <= 0 || streams.height <= 0 || !(streams.framesPerSecond > 0)) {
        printf("Mp4File::open bad picture %dx%d\n", streams.width, streams.height);
        return false;
    }
    fd_ = Zu::SafeFile::openForWriting(path, true, false, 0644);
    if (fd_ < 0) {
        error_ = -fd_;
        fd_ = -1;
        printf("Mp4File::open %s : %s\n", path.c_str(), Zu::SafeFile::errorText(error_).c_str());
        return false;
    }
    path_ = path;
    streams_ = streams;
    error_ = 0;
    written_ = 0;
    started_ = false;
    pending_.clear();
    firstTimeUs_ = -1;
    nextVideoPts_ = 0;
    lastPts_ = -1;
    videoShift_ = 0;
    frameTicks_ = int64_t(kVideoTimeBase / streams.framesPerSecond + 0.5);
    if (frameTicks_ < 1) frameTicks_ = 1;
    return true;
}

bool Mp4File::isOpen() const {
    Guard guard(lock_);
    return fd_ >= 0;
}

bool Mp4File::hasAudioStream() const {
    Guard guard(lock_);
    // Until the file starts, sound may still come; afterwards only when it did.
    return fd_ >= 0 && streams_.audio.formatTag != 0 && (!started_ || audio_);
}

int Mp4File::lastError() const {
    Guard guard(lock_);
    return error_;
}

uint64_t Mp4File::bytesWritten() const {
    Guard guard(lock_);
    return written_;
}

bool Mp4File::startMuxerLocked(bool withAudio) {
    const Pending& first = pending_.front();
    const std::vector<uint8_t> sets = parameterSets(first.bytes.data(), first.bytes.size());
    if (sets.empty()) {
        printf("Mp4File::writeVideo key frame without parameter sets\n");
        return false;
    }
    if (avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr) < 0 || !format_)
        return false;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &Mp4File::writePacket,
                                      &Mp4File::seek)
                 : nullptr;
    packet_ = av_packet_alloc();
    if (!io_ || !packet_) {
        if (!io_) av_free(buffer);
        return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (fragmented_) format_->flush_packets = 1;
    // Every time stamp written is 0 or later already; without this the
    // fragmented layout would move the first picture to 0 and the sound
    // before it.
    format_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_MAKE_NON_NEGATIVE;

    video_ = avformat_new_stream(format_, nullptr);
    if (!video_) return false;
    video_->time_base = AVRational{1, kVideoTimeBase};
    AVCodecParameters* v = video_->codecpar;
    v->codec_type = AVMEDIA_TYPE_VIDEO;
    v->codec_id = AV_CODEC_ID_H264;
    v->width = streams_.width;
    v->height = streams_.height;
    v->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!v->extradata) return false;
    std::memcpy(v->extradata, sets.data(), sets.size());
    v->extradata_size = int(sets.size());

    if (withAudio && (streams_.audio.formatTag == 1 || streams_.audio.formatTag == 17)) {
        const int rate = streams_.audio.samplesPerSecond;
        if (aac_.open(rate)) {
            audio_ = avformat_new_stream(format_, nullptr);
            if (!audio_ || !aac_.copyParameters(audio_->codecpar)) return false;
            audio_->time_base = AVRational{1, aac_.outputRate()};
            // The priming is accounted for by shifting both streams, not by
            // the container's edit list.
            audio_->codecpar->initial_padding = 0;
            videoShift_ = av_rescale(aac_.primingSamples(), kVideoTimeBase, aac_.outputRate());
        } else {
            printf("Mp4File::open no sound stream: the AAC encoder did not open\n");
        }
    }
    AVDictionary* options = nullptr;
    if (fragmented_)
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
    const int r = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (r < 0) {
        printf("Mp4File::open avformat_write_header failed: %d\n", r);
        return false;
    }
    started_ = true;
    return true;
}

bool Mp4File::writeVideo(const uint8_t* bytes, size_t length, bool key, int64_t timeUs) {
    Guard guard(lock_);
    return writeVideoLocked(bytes, length, key, timeUs);
}

bool Mp4File::writeVideoLocked(const uint8_t* bytes, size_t length, bool key, int64_t timeUs) {
    if (fd_ < 0 || !bytes || length == 0 || length > size_t(INT32_MAX)) return false;
    if (!started_) {
        if (pending_.empty() && !key) return false;  // the file starts at a key frame
        // Held until it is clear whether the stream has sound: its first
        // sound, or the next key frame without any.
        const bool secondKey = key && !pending_.empty();
        if (!secondKey && pending_.size() < kMaxPending) {
            pending_.push_back({std::vector<uint8_t>(bytes, bytes + length), key, timeUs});
            return true;
        }
        if (!startLocked(false)) return false;
    }
    return muxVideoLocked(bytes, length, key, timeUs);
}

bool Mp4File::startLocked(bool withAudio) {
    if (!startMuxerLocked(withAudio)) return failLocked(error_ ? error_ : EINVAL);
    firstTimeUs_ = pending_.front().timeUs;
    std::deque<Pending> held;
    held.swap(pending_);
    for (const Pending& p : held)
        if (!muxVideoLocked(p.bytes.data(), p.bytes.size(), p.key, p.timeUs)) return false;
    return true;
}

bool Mp4File::muxVideoLocked(const uint8_t* bytes, size_t length, bool key, int64_t timeUs) {
    // Pictures follow the frame rate; a key frame (a second's first picture)
    // takes its capture time when that is at least half a picture later than
    // the picture before, and
    // any picture whose capture time lies beyond a gap takes it too. So the
    // file keeps the recording's real time even when a second holds more or
    // fewer pictures than the rate says.
    int64_t pts = nextVideoPts_ + videoShift_;
    if (timeUs >= 0 && firstTimeUs_ >= 0 && timeUs >= firstTimeUs_) {
        const int64_t captured =
            (timeUs - firstTimeUs_) * kVideoTimeBase / 1000000 + videoShift_;
        if ((key && captured >= lastPts_ + frameTicks_ / 2) ||
            captured > pts + kGapUs * kVideoTimeBase / 1000000)
            pts = captured;
    }
    // The caller's bytes as they are: the muxer copies what it keeps (a
    // packet without a buffer of its own).
    av_packet_unref(packet_);
    packet_->data = const_cast<uint8_t*>(bytes);
    packet_->size = int(length);
    packet_->stream_index = video_->index;
    packet_->pts = packet_->dts = pts;
    packet_->duration = frameTicks_;
    if (key) packet_->flags |= AV_PKT_FLAG_KEY;
    const int r = av_write_frame(format_, packet_);
    av_packet_unref(packet_);
    if (r < 0) return failLocked(error_ ? error_ : EIO);
    nextVideoPts_ = pts - videoShift_ + frameTicks_;
    lastPts_ = pts;
    // The fragment before this key frame has been handed on: keep it on disk.
    if (fragmented_ && key && fdatasync(fd_) != 0 && errno != EINVAL) return failLocked(errno);
    return true;
}

bool Mp4File::writeAacLocked(const uint8_t* data, size_t size, int64_t pts, int64_t duration) {
    if (av_new_packet(packet_, int(size)) < 0) return false;
    std::memcpy(packet_->data, data, size);
    packet_->stream_index = audio_->index;
    // The encoder's priming samples come before the picture's time 0: both
    // streams are shifted by them (see videoShift_).
    packet_->pts = packet_->dts = pts + aac_.primingSamples();
    packet_->duration = duration;
    packet_->flags |= AV_PKT_FLAG_KEY;
    const int r = av_write_frame(format_, packet_);
    av_packet_unref(packet_);
    return r >= 0;
}

bool Mp4File::encodePcmLocked(const int16_t* samples, size_t count) {
    return aac_.encode(samples, count,
                       [this](const uint8_t* d, size_t n, int64_t pts, int64_t duration) {
                           return writeAacLocked(d, n, pts, duration);
                       });
}

bool Mp4File::writeAudio(const uint8_t* bytes, size_t length) {
    Guard guard(lock_);
    if (fd_ < 0 || !bytes || length == 0) return false;
    if (!started_) {
        // The first sound: the file gets its sound stream.
        if (pending_.empty() || !startLocked(true)) return false;
    }
    if (!audio_) return false;
    bool ok = true;
    if (streams_.audio.formatTag == 1) {
        // 16-bit little-endian PCM.
        pcm_.resize(length / 2);
        for (size_t i = 0; i < pcm_.size(); ++i)
            pcm_[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
        ok = encodePcmLocked(pcm_.data(), pcm_.size());
    } else {
        const size_t blocks = length / H264Codec::kAudioBlockSize;
        std::vector<uint8_t> decoded(blocks * H264Codec::kSamplesPerAudioBlock * 2);
        const int n = adpcm_.DecodeAudio(bytes, length, decoded.data(), decoded.size());
        if (n <= 0) return true;  // nothing decodable: no sound, the picture goes on
        pcm_.resize(size_t(n) / 2);
        std::memcpy(pcm_.data(), decoded.data(), pcm_.size() * 2);
        ok = encodePcmLocked(pcm_.data(), pcm_.size());
    }
    if (!ok) return failLocked(error_ ? error_ : EIO);
    return true;
}

bool Mp4File::failLocked(int error) {
    error_ = error;
    closeLocked();
    error_ = error;
    return false;
}

bool Mp4File::close() {
    Guard guard(lock_);
    return closeLocked();
}

bool Mp4File::closeLocked() {
    if (fd_ < 0) return true;
    bool ok = error_ == 0;
    if (!started_ && !pending_.empty() && ok) ok = startLocked(false);
    if (fd_ < 0) return false;  // starting failed and closed the file
    if (started_) {
        if (audio_ && ok)
            ok = aac_.finish([this](const uint8_t* d, size_t n, int64_t pts, int64_t duration) {
                return writeAacLocked(d, n, pts, duration);
            });
        if (av_write_trailer(format_) < 0) ok = false;
        avio_flush(io_);
        if (error_ != 0) ok = false;
    }
    freeMuxerLocked();
    if (ok && fsync(fd_) != 0 && errno != EINVAL) {
        error_ = errno;
        ok = false;
    }
    if (::close(fd_) != 0 && ok) {
        error_ = errno;
        ok = false;
    }
    fd_ = -1;
    if (!started_) unlink(path_.c_str());  // no picture came: nothing to keep
    started_ = false;
    pending_.clear();
    return ok;
}

void Mp4File::freeMuxerLocked() {
    aac_.close();
    if (format_) {
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    av_packet_free(&packet_);
    video_ = audio_ = nullptr;
}

}  // namespace media
