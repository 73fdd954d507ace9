#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/CDataHdr.h"
#include "media/CJpegDecoder.h"
#include "media/DecodeLock.h"
#include "media/FrameInfo.h"
#include "media/H264Codec.h"
#include "media/PanePicture.h"

namespace media {

class AudioSink;
class PictureSink;
class RecorderSink;
struct PayloadParts;

// What became of a frame handed to putFrame.
enum class FrameOutcome {
    kPresented,  // decoded into the picture memory and presented
    kNoPicture,  // handed to the decoder, which gave no picture (yet)
    kNotShown,   // the pane does not show it: closed, hidden, disabled, coding 1 or unknown
    kRefused,    // bad payload or resolution code: dropped, a diagnostic line printed
};

// The frame path of one video pane, without any window: its decoders, its
// picture memory and frame information, and its own lock. The live view
// holds one per pane and calls putFrame from the thread that delivered the
// frame (a live connection, a command connection or the playback thread);
// the video pane paints from picture() under lock().
//
// Each pane decodes and presents under its own lock, so different panes
// decode in parallel; see DecodeLock.h for what the process-wide decode lock
// still guards and for the lock order.
class PaneFramePath {
  public:
    static constexpr size_t kScratchCapacity = 512000;

    PaneFramePath(int paneIndex, int bitsPerPixel = 24);
    ~PaneFramePath();
    PaneFramePath(const PaneFramePath&) = delete;
    PaneFramePath& operator=(const PaneFramePath&) = delete;

    // The hooks; set before the first frame (any may be null). The sinks are
    // called with the pane's lock held (see each sink).
    void setSinks(PictureSink* picture, AudioSink* audio, RecorderSink* recorder);
    // The view's Deinterlace option; it applies to pictures taller than 288.
    void setDeinterlace(bool on) { deinterlace_ = on; }

    // The frame entry for codings 0, 2 and 5 (H.264), 4 (JPEG) and 1 (not
    // shown). `payload` holds `length` bytes, at least the header's `size`;
    // for coding 5 key frames the parameter sets are written into its
    // 64-byte picture header area. Takes the pane's lock for the whole
    // decode-and-present.
    FrameOutcome putFrame(uint16_t coding, const CDataHdr& hdr, uint8_t* payload, size_t length);
    // The same for a caller that looked the pane up under the decode lock:
    // the pane's lock is taken first, then `decodeHeld` is released, so the
    // pane cannot be closed in between while other panes go on decoding.
    FrameOutcome putFrame(uint16_t coding, const CDataHdr& hdr, uint8_t* payload, size_t length,
                          std::unique_lock<DecodeMutex>& decodeHeld);

    // Pane state changes; each takes the pane's lock.
    // No picture, coding 0, frame information cleared (the size stays), not
    // hidden, not disabled, picture memory zeroed.
    void reset();
    // The pane's window is going away: every later frame is not shown and the
    // memory is freed. Waits for a decode in progress to end.
    void close();
    void setHidden(bool hidden);
    void setDisabled(bool disabled);

    int paneIndex() const { return paneIndex_; }

    // The pane's lock. Hold it to read what follows: the user-interface
    // thread while painting, AVI start and stop and the BMP capture after the
    // decode lock.
    std::mutex& lock() const { return lock_; }
    const PanePicture& picture() const { return picture_; }
    const FrameInfo& frameInfo() const { return frameInfo_; }
    bool hasPicture() const { return hasPicture_; }
    bool hidden() const { return hidden_; }
    bool disabled() const { return disabled_; }
    bool closed() const { return closed_; }
    // The `codec` of the last frame handed to the pane; 0 after reset.
    uint16_t coding() const { return coding_; }
    const H264Codec& codec() const { return codec_; }

  private:
    FrameOutcome putFrameLocked(uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                                size_t length);
    FrameOutcome decodeH264(uint16_t coding, const CDataHdr& hdr, uint8_t* payload, size_t length);
    FrameOutcome decodeJpeg(const CDataHdr& hdr, uint8_t* payload, size_t length);
    bool takeCoding(uint16_t coding, const CDataHdr& hdr);
    bool fitPicture(FrameSize fs, bool* changed);
    void record(uint16_t coding, const CDataHdr& hdr, const uint8_t* video, size_t videoLength,
                const PayloadParts& parts);
    void present(const CDataHdr& hdr, FrameSize fs);
    void resetLocked();

    const int paneIndex_;
    std::atomic<bool> deinterlace_{false};

    mutable std::mutex lock_;
    // Everything below is guarded by lock_.
    PictureSink* pictureSink_ = nullptr;
    AudioSink* audioSink_ = nullptr;
    RecorderSink* recorderSink_ = nullptr;
    H264Codec codec_;
    CJpegDecoder jpeg_;
    PanePicture picture_;
    FrameInfo frameInfo_;
    bool hasPicture_ = false;
    bool hidden_ = false;
    bool disabled_ = false;
    bool closed_ = false;
    uint16_t coding_ = 0;
    FrameSize sliceSize_;  // coding 5: picture size and rate last seen
    int sliceIps_ = -1;
    std::unique_ptr<uint8_t[]> jpegStream_;  // made on first use
    std::unique_ptr<uint8_t[]> scratch_;     // Stuffing output, made when first recorded
};

}  // namespace media
