#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "media/AacEncoder.h"
#include "media/H264Codec.h"
#include "media/RecordingFile.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace media {

// A recording into an MP4 file through libavformat, without re-encoding the
// picture: the H.264 access units go into the 'avc1' track as they are (the
// parameter sets of the first key frame make its sample description), the
// sound is coded as AAC (IMA ADPCM is decoded, and both it and PCM are coded
// by AacEncoder). Picture times follow the frame rate from each key frame's
// capture time, and a frame whose capture time lies more than a second beyond
// that keeps the gap. The file gets a
// sound track only when sound comes: the pictures from the first key frame
// are held until the first sound or the next key frame (at most 150).
//
// Two layouts:
//  - plain MP4 (exports): the index is written at the end, so the file is
//    whole only after close; it is flushed to the disk before close returns;
//  - fragmented MP4 (crash-safe recordings): one fragment per key frame (a
//    second of the recorders' streams), the track description written with
//    the first; each fragment is handed to the kernel when the next key frame
//    starts and synced to the disk, so that a recording cut off by SIGKILL or
//    a power loss plays up to its last whole fragment.
//
// The AAC encoder's priming samples are placed before the first picture: both
// streams are shifted by them, so that picture and sound stay in step.
//
// The file is opened through SafeFile: never written through a symbolic link.
// The calls are serialised by an internal lock.
class Mp4File : public RecordingFile {
  public:
    explicit Mp4File(bool fragmented);
    ~Mp4File() override;
    Mp4File(const Mp4File&) = delete;
    Mp4File& operator=(const Mp4File&) = delete;

    bool open(const std::string& path, const RecordingStreams& streams) override;
    bool isOpen() const override;
    bool hasAudioStream() const override;
    bool writeVideo(const uint8_t* bytes, size_t length, bool key, int64_t timeUs) override;
    bool writeAudio(const uint8_t* bytes, size_t length) override;
    // Writes the sound still held and the index (plain MP4) and closes the
    // file. A file that never got a key frame holds no track and is removed.
    bool close() override;
    int lastError() const override;

    // Written so far (what the muxer has handed on); any thread.
    uint64_t bytesWritten() const;

  private:
    static int writePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    struct Pending {
        std::vector<uint8_t> bytes;
        bool key = false;
        int64_t timeUs = -1;
    };
    // Pictures held before the file starts, at most.
    static constexpr size_t kMaxPending = 150;

    // Starts the file with the held pictures (the first is a key frame).
    bool startLocked(bool withAudio);
    bool startMuxerLocked(bool withAudio);
    bool writeVideoLocked(const uint8_t* bytes, size_t length, bool key, int64_t timeUs);
    bool muxVideoLocked(const uint8_t* bytes, size_t length, bool key, int64_t timeUs);
    bool writeAacLocked(const uint8_t* data, size_t size, int64_t pts, int64_t duration);
    bool encodePcmLocked(const int16_t* samples, size_t count);
    bool failLocked(int error);
    bool closeLocked();
    void freeMuxerLocked();

    const bool fragmented_;
    mutable std::mutex lock_;
    // Everything below is guarded by lock_.
    std::string path_;
    int fd_ = -1;
    RecordingStreams streams_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    AacEncoder aac_;
    H264Codec adpcm_;  // decodes IMA ADPCM sound (its video side is never opened)
    bool started_ = false;          // the file's header is written
    std::deque<Pending> pending_;   // pictures before it
    int64_t firstTimeUs_ = -1;
    int64_t nextVideoPts_ = 0;  // in the video time base (1/90000), without the shift
    int64_t videoShift_ = 0;    // the AAC priming samples in the video time base
    int64_t lastPts_ = -1;      // of the picture written last (with the shift)
    int64_t frameTicks_ = 3000;
    int error_ = 0;
    uint64_t written_ = 0;
    std::vector<int16_t> pcm_;  // scratch for decoded sound
};

}  // namespace media
