#pragma once

#include <cstddef>
#include <cstdint>

#include "media/CDataHdr.h"

// Where the video and the audio of a frame lie in its payload, by coding:
//   0, 2  an 8-byte prefix and the H.264 stream; with audio (type bit 0x10)
//         the last n x 1024 bytes are sound, n = low 4 bits of byte 0.
//   5     a 64-byte picture header, then L bytes of H.264 slice data in a
//         padded area of P = ((L + 64) div 64) x 64 bytes; with audio the rest
//         after byte 64 + P is sound. L = the low 20 bits of bytes 0..2.
//   4     a 64-byte picture header (byte 4 height / 16, byte 5 width / 16,
//         byte 48 quality code), then JPEG scan data to the end.
// The payload extent is the header's `size`; a payload shorter than that, or
// one whose parts do not fit in it, is refused.
namespace media {

constexpr size_t kPictureHeaderSize = 64;  // codings 4 and 5
constexpr size_t kRecorderPrefixSize = 8;  // codings 0 and 2
constexpr size_t kAudioBlockSize = 1024;   // codings 0 and 2
constexpr size_t kJpegStreamCapacity = 512000;

struct PayloadParts {
    const uint8_t* video = nullptr;  // coding 0/2: prefix included; 5: slice data; 4: scan data
    size_t videoLength = 0;
    const uint8_t* audio = nullptr;
    size_t audioLength = 0;
};

// Splits a payload of coding 0, 2, 4 or 5. False (and a diagnostic line) when
// the payload is refused or the coding has no layout.
bool splitPayload(uint16_t coding, const CDataHdr& hdr, const uint8_t* payload, size_t length,
                  PayloadParts* parts);

// Coding 5: the slice data handed to the decoder. For a key frame the
// parameter sets of the frame's picture size are written into the picture
// header area so that they end at byte 64, and the data starts with them.
// `parts` comes from splitPayload on the same payload. False for a picture
// size without parameter sets (an unknown resolution code).
bool prepareSliceData(const CDataHdr& hdr, uint8_t* payload, const PayloadParts& parts,
                      const uint8_t** data, size_t* length);

// Coding 4: the picture size the header announces (multiples of 16).
FrameSize jpegPictureSize(const uint8_t* payload);

// Coding 4: writes the complete JPEG stream (rebuilt header, scan data, and an
// end-of-image marker when the scan has none) to `out`. The stream length, or
// -1 when it would not fit `capacity`.
long rebuildJpegStream(const uint8_t* payload, const PayloadParts& parts, uint8_t* out,
                       size_t capacity);

}  // namespace media
