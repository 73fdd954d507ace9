#include "media/PaneFramePath.h"

#include <cstdio>
#include <new>

#include "foundation/ScopedLock.h"
#include "media/AudioSink.h"
#include "media/PayloadLayout.h"
#include "media/PictureSink.h"
#include "media/RecorderSink.h"

namespace media {

namespace {

using PaneLock = Zu::ScopedLock<std::mutex>;

bool sameSize(FrameSize a, int width, int height) {
    return a.width == width && a.height == height;
}

FrameOutcome refuse(const char* why, const CDataHdr& hdr, uint16_t coding) {
    printf("PaneFramePath::putFrame %s ch:%d codec:%d res:%d size:%u\n", why, hdr.ch(), coding,
           hdr.res(), hdr.size());
    return FrameOutcome::kRefused;
}

}  // namespace

PaneFramePath::PaneFramePath(int paneIndex, int bitsPerPixel)
    : paneIndex_(paneIndex), picture_(bitsPerPixel) {}

PaneFramePath::~PaneFramePath() = default;

void PaneFramePath::setSinks(PictureSink* picture, AudioSink* audio, RecorderSink* recorder) {
    PaneLock guard(lock_);
    pictureSink_ = picture;
    audioSink_ = audio;
    recorderSink_ = recorder;
}

FrameOutcome PaneFramePath::putFrame(uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                                     size_t length) {
    PaneLock guard(lock_);
    return putFrameLocked(coding, hdr, payload, length);
}

FrameOutcome PaneFramePath::putFrame(uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                                     size_t length, std::unique_lock<DecodeMutex>& decodeHeld) {
    PaneLock guard(lock_);
    if (decodeHeld.owns_lock()) decodeHeld.unlock();
    return putFrameLocked(coding, hdr, payload, length);
}

FrameOutcome PaneFramePath::putFrameLocked(uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                                           size_t length) {
    if (closed_ || hidden_ || disabled_) return FrameOutcome::kNotShown;
    switch (coding) {
        case kCodingH264:
        case kCodingH264Audio:
        case kCodingH264Slice:
            return decodeH264(coding, hdr, payload, length);
        case kCodingJpeg:
            return decodeJpeg(hdr, payload, length);
        default:  // coding 1 is not shown; others are ignored
            takeCoding(coding, hdr);
            return FrameOutcome::kNotShown;
    }
}

// A frame of another coding than the pane's starts a fresh decoder. Called
// only once the frame has passed its checks: a refused frame leaves the
// decoder, with the stream's reference pictures, as it was.
bool PaneFramePath::takeCoding(uint16_t coding, const CDataHdr& hdr) {
    if (coding == coding_) return false;
    // A failed start (an unknown resolution code) shows as no picture from
    // Decode, and the next good frame starts the decoder again.
    FrameSize fs = hdr.frameSize();
    codec_.initialize(fs.width, fs.height, picture_.bitsPerPixel(),
                      fs.width * (picture_.bitsPerPixel() / 8));
    coding_ = coding;
    return true;
}

// Gives the picture memory the frame's size. The size the pane holds changes
// here, not when a picture is presented, so a decoder that gives no picture for
// its first frames is not started afresh on every frame.
bool PaneFramePath::fitPicture(FrameSize fs, bool* changed) {
    *changed = !picture_.data() || !sameSize(fs, picture_.width(), picture_.height());
    return !*changed || picture_.resize(fs.width, fs.height);
}

FrameOutcome PaneFramePath::decodeH264(uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                                       size_t length) {
    const FrameSize fs = hdr.frameSize();
    if (fs.width == 0) return refuse("unknown resolution", hdr, coding);
    // A refused frame leaves the pane, its decoder and a recording as they were.
    PayloadParts parts;
    if (!splitPayload(coding, hdr, payload, length, &parts)) return FrameOutcome::kRefused;
    const uint8_t* data = parts.video;
    size_t dataLength = parts.videoLength;
    H264Codec::VENDOR vendor = H264Codec::VENDOR::kRecorder;
    if (coding == kCodingH264Slice) {
        if (!prepareSliceData(hdr, payload, parts, &data, &dataLength))
            return refuse("no parameter sets", hdr, coding);
        vendor = H264Codec::VENDOR::kSlices;
    }
    bool resized = false;
    if (!fitPicture(fs, &resized)) return refuse("no picture memory", hdr, coding);
    const bool switched = takeCoding(coding, hdr);
    // A decoder that could not start (a coding switch on a frame of an unknown
    // resolution code) is started again by the next good frame.
    if ((resized && !switched) || !codec_.isOpen())
        codec_.initialize(fs.width, fs.height, picture_.bitsPerPixel(), picture_.pitch());
    if (coding == kCodingH264Slice &&
        (!sameSize(sliceSize_, fs.width, fs.height) || hdr.ips() != sliceIps_)) {
        sliceSize_ = fs;
        sliceIps_ = hdr.ips();
        if (recorderSink_) recorderSink_->formatChanged(paneIndex_, hdr, fs.width, fs.height);
    }

    if (parts.audioLength > 0 && audioSink_)
        audioSink_->audioPart(paneIndex_, coding, hdr, parts.audio, parts.audioLength, codec_);

    const bool deinterlace = deinterlace_ && fs.height > 288;
    const AVFrame* decoded = codec_.Decode(vendor, data, dataLength, fs.width, fs.height,
                                           picture_.data(), picture_.capacity(), deinterlace);
    if (recorderSink_ && recorderSink_->isRecording(paneIndex_, hdr.ch()))
        record(coding, hdr, data, dataLength, parts);
    if (!decoded) return FrameOutcome::kNoPicture;
    present(hdr, fs);
    return FrameOutcome::kPresented;
}

void PaneFramePath::record(uint16_t coding, const CDataHdr& hdr, const uint8_t* video,
                           size_t videoLength, const PayloadParts& parts) {
    const bool key = hdr.isKeyFrame();
    if (coding == kCodingH264Slice) {
        recorderSink_->writeFrame(paneIndex_, coding, hdr, video, videoLength, key, parts.audio,
                                  parts.audioLength);
        return;
    }
    if (videoLength <= kRecorderPrefixSize) return;
    if (!scratch_) scratch_.reset(new (std::nothrow) uint8_t[kScratchCapacity]);
    if (!scratch_) return;
    int n = codec_.Stuffing(scratch_.get(), kScratchCapacity, video + kRecorderPrefixSize, key,
                            videoLength - kRecorderPrefixSize);
    if (n < 0) {
        // Too long for the scratch buffer, or no stream in it: the frame is
        // not written rather than written cut short.
        printf("PaneFramePath::record frame not written ch:%d size:%zu\n", hdr.ch(), videoLength);
        return;
    }
    recorderSink_->writeFrame(paneIndex_, coding, hdr, scratch_.get(), size_t(n), key, parts.audio,
                              parts.audioLength);
}

FrameOutcome PaneFramePath::decodeJpeg(const CDataHdr& hdr, uint8_t* payload, size_t length) {
    const FrameSize fs = hdr.frameSize();
    if (fs.width == 0) return refuse("unknown resolution", hdr, kCodingJpeg);
    // A refused frame leaves the pane as it was.
    PayloadParts parts;
    if (!splitPayload(kCodingJpeg, hdr, payload, length, &parts)) return FrameOutcome::kRefused;
    // The size in the picture header must be the one the pane was made for.
    if (!sameSize(jpegPictureSize(payload), fs.width, fs.height))
        return refuse("JPEG size differs from resolution", hdr, kCodingJpeg);
    if (!jpegStream_) jpegStream_.reset(new (std::nothrow) uint8_t[kJpegStreamCapacity]);
    if (!jpegStream_) return refuse("no JPEG buffer", hdr, kCodingJpeg);
    long n = rebuildJpegStream(payload, parts, jpegStream_.get(), kJpegStreamCapacity);
    if (n < 0) return refuse("JPEG frame too long", hdr, kCodingJpeg);
    bool resized = false;
    if (!fitPicture(fs, &resized)) {
        // No picture memory to give: the pane starts afresh and the frame is
        // not decoded.
        resetLocked();
        return refuse("no picture memory", hdr, kCodingJpeg);
    }
    takeCoding(kCodingJpeg, hdr);
    if (!jpeg_.decode(jpegStream_.get(), size_t(n), fs.width, fs.height, picture_.bitsPerPixel(),
                      picture_.pitch(), picture_.data(), picture_.capacity()))
        return FrameOutcome::kNoPicture;
    present(hdr, fs);
    return FrameOutcome::kPresented;
}

void PaneFramePath::present(const CDataHdr& hdr, FrameSize fs) {
    FrameInfo info;
    info.channel = hdr.ch();
    info.width = fs.width;
    info.height = fs.height;
    info.event = hdr.event();
    info.seconds = hdr.timeSeconds();
    info.microseconds = hdr.timeMicroseconds();
    info.time = hdr.time();
    info.ips = hdr.ips();
    frameInfo_ = info;
    hasPicture_ = true;
    if (pictureSink_) pictureSink_->pictureReady(paneIndex_, frameInfo_);
}

void PaneFramePath::resetLocked() {
    hasPicture_ = false;
    coding_ = 0;
    const int width = frameInfo_.width, height = frameInfo_.height;
    frameInfo_ = FrameInfo();
    frameInfo_.width = width;
    frameInfo_.height = height;
    hidden_ = false;
    disabled_ = false;
    picture_.clear();
}

void PaneFramePath::reset() {
    PaneLock guard(lock_);
    resetLocked();
}

void PaneFramePath::close() {
    PaneLock guard(lock_);
    closed_ = true;
    hasPicture_ = false;
    picture_.release();
    jpegStream_.reset();
    scratch_.reset();
}

void PaneFramePath::setHidden(bool hidden) {
    PaneLock guard(lock_);
    hidden_ = hidden;
}

void PaneFramePath::setDisabled(bool disabled) {
    PaneLock guard(lock_);
    disabled_ = disabled;
}

}  // namespace media
