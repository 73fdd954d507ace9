#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/RecordingFile.h"
#include "media/RiffWriter.h"

// The recording of one pane into AVI files: H.264 frames as received in the
// 'h264' video stream, the recorder's sound in the audio stream (IMA ADPCM as
// received, or 16 kHz PCM decoded from G.726), OpenDML indexes, and a 1 MiB
// write buffer.
//
// The file starts at the first key frame: video before it is refused. When
// the index of a file is about to fill (after some 8 million chunks), the
// recording continues in a new file from the next key frame; the new name
// comes from `setNextPath`. A failed write ends the recording: the file is
// finalised for what reached the disk and closed, and `isOpen` turns false.
// `close` (also run by the destructor) finalises the file the same way when
// the recording ends for any reason.
//
// The calls are serialised by an internal lock; callers on decoding threads
// hold the decode lock around them anyway.
class DBAVIFile : public media::RecordingFile {
  public:
    // Given the path of the file just finished, gives the path of the next.
    using NextPath = std::function<std::string(const std::string& finishedPath)>;

    DBAVIFile();
    ~DBAVIFile() override;
    DBAVIFile(const DBAVIFile&) = delete;
    DBAVIFile& operator=(const DBAVIFile&) = delete;

    // Closes any open file, then creates `path` with a video stream of
    // width x height at framesPerSecond and, when audioFormatTag is not 0, an
    // audio stream (17: IMA ADPCM, 1: PCM) of the given block align, rate and
    // channels. False (with a diagnostic) when a stream or the file cannot be made.
    bool open(const std::string& path, int channel, int width, int height, double framesPerSecond,
              int audioBlockAlign, int audioSamplesPerSecond, int audioChannels,
              int audioFormatTag);
    // RecordingFile: the same with the streams of a pane's recording.
    bool open(const std::string& path, const media::RecordingStreams& streams) override;
    bool isOpen() const override;
    // The camera channel whose frames this recording takes.
    int channel() const;
    bool hasAudioStream() const override;
    // The path of the file being written ("" when none).
    std::string path() const;

    // One video frame; refused until the first key frame of the file.
    bool writeVideo(const uint8_t* bytes, size_t length, bool key);
    // RecordingFile: an AVI file has a constant frame rate; the time is not used.
    bool writeVideo(const uint8_t* bytes, size_t length, bool key, int64_t timeUs) override;
    // One audio chunk, flagged as key; refused without an audio stream or
    // with a length of 0.
    bool writeAudio(const uint8_t* bytes, size_t length) override;
    // Finalises and closes the file; a file without sound gets one audio chunk
    // of 16 zero bytes first. True when everything reached the disk.
    bool close() override;
    // The error number (errno) of the failure that ended the recording by
    // itself: a failed write, or the next file that could not be made. 0 when
    // none did; open clears it.
    int lastError() const override;

    // Names the files a long recording continues in. The default puts "-2",
    // "-3", ... before the extension of the first file's name.
    void setNextPath(NextPath next);
    // Index and segment sizes; the defaults are the file format's. Tests lower
    // them to reach the boundaries quickly.
    void setLimits(const AviLimits& limits);

    // The next free name of a recording that goes on in further files:
    // "-N" put before the extension of `firstPath`, counting `*fileNumber`
    // up from its value past names that exist already.
    static std::string numberedPath(const std::string& firstPath, int* fileNumber);

  private:
    bool openLocked(const std::string& path);
    bool closeLocked();
    bool continueInNewFile();
    enum class ChunkWrite {
        kWritten,
        kFailed,  // reported (a failed change of file reports itself)
        kNotKey,  // the index was full: the recording went on in a new file,
                  // which a chunk that is not a key frame may not start
    };
    // Writes one chunk of a stream; when the stream's index is full, the
    // recording goes on in the next file and a key chunk is written there.
    // A refused or failed write is reported with `reportError` (given the
    // error number); a failed write ends the file.
    ChunkWrite writeChunkLocked(int stream, const uint8_t* bytes, size_t length, bool key,
                                void (*reportError)(int error));
    std::string defaultNextPath();

    mutable std::mutex lock_;
    std::unique_ptr<RiffWriter> writer_;  // guarded by lock_; null when no file is open
    std::string path_;                    // guarded by lock_
    std::string firstPath_;               // guarded by lock_; the recording's first file
    int fileNumber_ = 1;                  // guarded by lock_
    int channel_ = -1;                    // guarded by lock_
    AviVideoFormat video_;                // guarded by lock_
    AviAudioFormat audio_;                // guarded by lock_
    AviLimits limits_;                    // guarded by lock_
    NextPath nextPath_;                   // guarded by lock_
    bool started_ = false;                // guarded by lock_; a key frame is in the file
    bool audioWritten_ = false;           // guarded by lock_
    int lastError_ = 0;                   // guarded by lock_
};
