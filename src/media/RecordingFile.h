#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

// The file format of a recording: AVI (the recorder client's own), MP4 with
// its index at the end (clip exports), or fragmented MP4, which stays
// playable up to its last fragment when the program or the machine dies in
// the middle of a recording.
enum class RecordingFormat { kAvi, kMp4, kFragmentedMp4 };

// ".avi" or ".mp4".
const char* recordingExtension(RecordingFormat format);

// The sound stream of a recording, by coding: 2: IMA ADPCM as received
// (format tag 17, one channel, 7907 samples per second, blocks of 16 bytes);
// 5: 16-bit PCM decoded from G.726 (tag 1, one channel, 16000 per second,
// block align 2); any other coding: none (formatTag 0).
struct RecordingAudio {
    int formatTag = 0;
    int channels = 0;
    int samplesPerSecond = 0;
    int blockAlign = 0;
};
RecordingAudio recordingAudio(uint16_t coding);

// What a recording file is opened with.
struct RecordingStreams {
    int channel = 0;  // the camera whose frames it takes (0-based)
    int width = 0;
    int height = 0;
    double framesPerSecond = 30;
    RecordingAudio audio;  // formatTag 0: no sound stream
};

// One recording file of a pane: H.264 access units as the frame path hands
// them over (Annex B, parameter sets in front of key frames) and the sound in
// the format of RecordingAudio. Video before the first key frame is refused.
// A failed write ends the recording: the file is finished for what reached
// the disk and closed, isOpen turns false and lastError tells why.
// Implementations serialise their calls themselves or are called under their
// owner's lock (see each).
class RecordingFile {
  public:
    virtual ~RecordingFile() = default;

    // Closes any open file, then creates `path` (never through a symbolic
    // link). False when it cannot be made.
    virtual bool open(const std::string& path, const RecordingStreams& streams) = 0;
    virtual bool isOpen() const = 0;
    virtual bool hasAudioStream() const = 0;
    // One access unit; `timeUs` is the frame's capture time in microseconds
    // since 1970 (-1 unknown), which a format with time stamps uses to keep
    // gaps in the recording.
    virtual bool writeVideo(const uint8_t* bytes, size_t length, bool key, int64_t timeUs) = 0;
    virtual bool writeAudio(const uint8_t* bytes, size_t length) = 0;
    // Finishes and closes the file. True when everything reached the disk.
    virtual bool close() = 0;
    // errno of the failure that ended the recording by itself; 0 when none.
    virtual int lastError() const = 0;
};

}  // namespace media
