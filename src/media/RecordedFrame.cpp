/*
 * Turns one received payload into the video and audio ranges a recording file stores. The payload
 * is split first; slice data then goes through prepareSliceData, while the other two codings are
 * copied through Stuffing into a scratch buffer that the next call reuses.
 */
#include "media/RecordedFrame.h"

#include <cstdio>

#include "media/CodeTables.h"
#include "media/PayloadLayout.h"

namespace media {

bool RecordedFrame::prepare(uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                            size_t length) {
    video_ = audio_ = nullptr;
    videoLength_ = audioLength_ = 0;
    if (coding != kCodingH264 && coding != kCodingH264Audio && coding != kCodingH264Slice)
        return false;
    PayloadParts parts;
    if (!splitPayload(coding, hdr, payload, length, &parts)) return false;
    audio_ = parts.audio;
    audioLength_ = parts.audioLength;
    if (coding == kCodingH264Slice) {
        if (!prepareSliceData(hdr, payload, parts, &video_, &videoLength_)) {
            printf("RecordedFrame::prepare no parameter sets ch:%d\n", hdr.ch());
            return false;
        }
        return true;
    }
    // Requires at least one byte after the prefix, which also keeps the unsigned subtraction below
    // from wrapping.
    if (parts.videoLength <= kRecorderPrefixSize) return false;
    // The widened start code makes the unit at most one byte longer.
    scratch_.resize(parts.videoLength + 1);
    const int n = stuffing_.Stuffing(scratch_.data(), scratch_.size(),
                                     parts.video + kRecorderPrefixSize, hdr.isKeyFrame(),
                                     parts.videoLength - kRecorderPrefixSize);
    if (n < 0) {
        printf("RecordedFrame::prepare no start code ch:%d size:%zu\n", hdr.ch(),
               parts.videoLength);
        return false;
    }
    // Points into scratch_, so video() holds only until the next prepare or the end of this
    // object.
    video_ = scratch_.data();
    videoLength_ = size_t(n);
    return true;
}

}  // namespace media
