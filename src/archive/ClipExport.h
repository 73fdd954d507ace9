#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/ArchiveClient.h"
#include "archive/ArchiveReader.h"
#include "media/RecordingFile.h"

namespace archive {

// What to export: a time range of one or more cameras of one recorder, one
// file per camera, and the manifest beside them.
struct ClipJob {
    struct Channel {
        int channel = 0;     // 0-based
        std::string camera;  // its name, for the manifest
        std::string path;    // the file to write
    };
    std::string recorder;  // the recorder's name and address, for the manifest
    std::string address;
    int64_t from = 0;  // seconds since 1970; the range [from, to)
    int64_t to = 0;
    media::RecordingFormat format = media::RecordingFormat::kMp4;  // kMp4 or kAvi
    std::vector<Channel> channels;
    std::string manifestPath;  // the .sha256 file
};

// A clip export: each camera's GOPs of the range are read from the archive
// over the client's own connection (ArchiveReader) and written without
// re-encoding the picture through a PaneRecorder, as a live recording would
// be (the MP4 layout with its index at the end, or AVI). Each file is written
// under a temporary name beside the final one ("NAME.XXXXXX.part") and
// renamed when it is whole and on the disk, so no partial file ever carries
// the final name; a cancel or a failure removes what was written. When every
// file is in place, the manifest is written (atomically) with their SHA-256.
//
// Runs on the caller's worker thread; progress comes on the same thread.
class ClipExport {
  public:
    // The share of the whole job done, 0 to 1, and the camera being read.
    using Progress = std::function<void(double fraction, int channelIndex)>;

    struct Outcome {
        ArchiveReader::Result result = ArchiveReader::Result::kFailed;
        std::vector<std::string> files;  // written, in job order (follow-on files too)
        std::string error;               // the user's text when not kDone
    };

    static Outcome run(ArchiveClient& client, const ClipJob& job, const Progress& progress,
                       const std::atomic<bool>* cancel);
};

}  // namespace archive
