/*
 * Maps a recording format to its file extension and a payload coding to the parameters of its
 * sound stream.
 */
#include "media/RecordingFile.h"

#include "media/CodeTables.h"

namespace media {

const char* recordingExtension(RecordingFormat format) {
    // Both MP4 variants share one extension.
    return format == RecordingFormat::kAvi ? ".avi" : ".mp4";
}

RecordingAudio recordingAudio(uint16_t coding) {
    constexpr int kAdpcmPiece = 16;  // IMA ADPCM block of coding 0/2 sound
    switch (coding) {
        case kCodingH264Audio:
            return {17, 1, 7907, kAdpcmPiece};
        case kCodingH264Slice:
            return {1, 1, 16000, 2};
        default:
            return {};
    }
}

}  // namespace media
