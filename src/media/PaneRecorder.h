#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/CDataHdr.h"
#include "media/CG723Coder.h"
#include "media/DBAVIFile.h"
#include "media/Mp4File.h"
#include "media/RecordingFile.h"
#include "media/RecorderSink.h"

namespace media {

// The frame-rate code a pane's recording is opened with: for codings 0 and 2
// the camera's code from the recorder's configuration, for coding 5 the
// frames' own code; none for any other coding (JPEG is not recorded).
std::optional<int> recordingRateCode(uint16_t coding, int cameraRateCode, int frameRateCode);

// Frames per second of a rate code as recordings are opened with it (1.5625
// to 30); 30 for a code outside the table.
double recordingFramesPerSecond(int rateCode);

// The recording of one pane: the frame path hands it each frame of the
// recorded pane and channel (RecorderSink), and it writes them to a
// RecordingFile: a DBAVIFile, or an Mp4File (plain or fragmented).
//  - The file begins at the first key frame; sound is written from then on:
//    coding 0/2 sound as received in 16-byte pieces, coding 5 sound decoded
//    48 bytes at a time (128 samples) into 256 bytes of PCM. The sound stream
//    keeps the format of the coding given to start: a frame of another coding
//    has its picture written but not its sound.
//  - When a coding-5 stream changes its picture size or frame rate, the file
//    is finished and the recording goes on in the next file (the writer's
//    naming: "-2", "-3", ... before the extension), opened with the new size
//    and rate. The same naming continues a file whose index is full.
//  - A write error ends the recording (the writer finalises what reached the
//    disk), as does a next file that cannot be made; isRecording() turns
//    false, failure() tells what happened and the failure handler is called,
//    so that the user learns of it.
//
// Threads: start and stop from the owner's thread (the live view takes the
// decode lock and the pane's lock around them, see DecodeLock.h); the sink
// calls come from the delivering thread with the pane's lock held. Every call
// is serialised by the recorder's own lock, taken after the pane's lock.
class PaneRecorder : public RecorderSink {
  public:
    struct Counts {
        uint64_t videoFrames = 0;  // video chunks written
        uint64_t audioChunks = 0;  // audio chunks written
        uint64_t bytes = 0;        // of video and audio data written
    };
    // Why a recording ended by itself.
    struct Failure {
        std::string path;  // the file that could not be written (or made)
        int error = 0;     // its error number: ENOSPC, EFBIG, EIO, ...

        bool operator==(const Failure&) const = default;
    };
    // Called once when a failure ends the recording: on the delivering thread,
    // with the pane's lock and the recorder's own lock held. It may only note
    // the failure or post it to another thread (the user-interface thread
    // tells the user); it must not call into the recorder, take the decode
    // lock or wait for the user-interface thread.
    using FailureHandler = std::function<void(const Failure&)>;

    PaneRecorder();
    ~PaneRecorder() override;
    PaneRecorder(const PaneRecorder&) = delete;
    PaneRecorder& operator=(const PaneRecorder&) = delete;

    // Finishes any recording, then opens `path` for the frames of `channel`
    // (0-based) shown in pane `paneIndex`: a video stream of width x height
    // at the rate of `rateCode`, and the sound stream of `coding`, in
    // `format`. False when the file cannot be made.
    bool start(const std::string& path, int paneIndex, int channel, uint16_t coding, int width,
               int height, int rateCode, RecordingFormat format = RecordingFormat::kAvi);
    // Why the last start could not make its file (an errno value; ELOOP: the
    // name is a symbolic link, which is never written through).
    int openError() const;
    // Finishes the file. True when everything reached the disk (and when no
    // file was open).
    bool stop();

    bool isRecording() const;
    // Every file of this recording, in the order written.
    std::vector<std::string> files() const;
    Counts counts() const;
    // The failure that ended the last recording, if one did (a stop after it
    // keeps it); start clears it.
    std::optional<Failure> failure() const;
    // Set before start; any thread.
    void setFailureHandler(FailureHandler handler);
    // The line to show: "Recording stopped: cannot write 'PATH' (REASON)".
    static std::string failureText(const Failure& failure);

    // RecorderSink: the delivering thread, with the pane's lock held.
    bool isRecording(int paneIndex, int channel) override;
    void writeFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, const uint8_t* video,
                    size_t videoLength, bool keyFrame, const uint8_t* audio,
                    size_t audioLength) override;
    void formatChanged(int paneIndex, const CDataHdr& hdr, int width, int height) override;

  private:
    bool openLocked(const std::string& path);
    // The next file's name; called under lock_ (also by the writer, from
    // inside a write made under lock_).
    std::string nextPathLocked();
    // Writes a frame's sound in the recording's format (coding_).
    void writeAudioLocked(const uint8_t* audio, size_t length);
    // The recording has ended by itself; `path` is the file concerned.
    void failLocked(const std::string& path);

    mutable std::mutex lock_;
    DBAVIFile avi_;                   // called only under lock_
    Mp4File mp4_{false};              // called only under lock_
    Mp4File fragmentedMp4_{true};     // called only under lock_
    RecordingFile* file_ = &avi_;     // guarded by lock_: the format of the recording
    CG723Coder coder_;                // guarded by lock_: the recording's own sound decoder
    bool recording_ = false;          // guarded by lock_
    bool videoInFile_ = false;        // guarded by lock_: the current file has a picture
    int paneIndex_ = -1;              // guarded by lock_
    int channel_ = -1;                // guarded by lock_
    uint16_t coding_ = 0;             // guarded by lock_
    int width_ = 0;                   // guarded by lock_
    int height_ = 0;                  // guarded by lock_
    int rateCode_ = 0;                // guarded by lock_
    std::string firstPath_;           // guarded by lock_
    int fileNumber_ = 1;              // guarded by lock_
    std::vector<std::string> files_;  // guarded by lock_
    Counts counts_;                   // guarded by lock_
    std::optional<Failure> failure_;  // guarded by lock_
    FailureHandler onFailure_;        // guarded by lock_
};

}  // namespace media
