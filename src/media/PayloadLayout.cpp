/*
 * Finds the video and sound inside a frame's payload and makes the video ready for its decoder.
 * splitPayload comes first and checks the lengths; its parts point into the payload, so they are
 * valid only as long as that buffer. prepareSliceData then completes key frames of coding 5 in
 * place, and rebuildJpegStream copies coding 4 scan data behind a new header.
 */
#include "media/PayloadLayout.h"

#include <cstdio>
#include <cstring>

#include "media/CH264StreamHeaderManager.h"
#include "media/CJpegHeader.h"

namespace media {

namespace {

bool refuse(const char* why, const CDataHdr& hdr, uint16_t coding, size_t length) {
    printf("splitPayload %s ch:%d codec:%d size:%u length:%zu\n", why, hdr.ch(), coding, hdr.size(),
           length);
    return false;
}

}  // namespace

bool splitPayload(uint16_t coding, const CDataHdr& hdr, const uint8_t* payload, size_t length,
                  PayloadParts* parts) {
    *parts = PayloadParts();
    const uint64_t size = hdr.size();
    // Bytes beyond the header's size are ignored; fewer are refused.
    if (!payload || size > length) return refuse("short payload", hdr, coding, length);
    const bool withAudio = hdr.hasAudio();
    switch (coding) {
        case kCodingH264:
        case kCodingH264Audio: {
            uint64_t audio = 0;
            if (withAudio) {
                if (size < 1) return refuse("empty payload", hdr, coding, length);
                audio = uint64_t(payload[0] & 0x0F) * kAudioBlockSize;
                // Byte 0 of 0x43 means 3 blocks, 3072 bytes; with a size of 10000 the video keeps
                // 6928. Without this check the unsigned subtraction below would wrap.
                if (audio > size) return refuse("audio longer than frame", hdr, coding, length);
            }
            parts->video = payload;
            parts->videoLength = size_t(size - audio);
            parts->audio = audio ? payload + (size - audio) : nullptr;
            parts->audioLength = size_t(audio);
            return true;
        }
        case kCodingH264Slice: {
            if (size < kPictureHeaderSize) return refuse("short header", hdr, coding, length);
            uint64_t l = payload[0] | uint64_t(payload[1]) << 8 | uint64_t(payload[2] & 0x0F) << 16;
            // The padding is at least one byte: 100 becomes 128, and an exact 64 also becomes 128.
            uint64_t padded = (l + 64) / 64 * 64;
            if (l > size - kPictureHeaderSize)
                return refuse("slice data longer than frame", hdr, coding, length);
            parts->video = payload + kPictureHeaderSize;
            parts->videoLength = size_t(l);
            // The sound is what follows the padded area: max(0, size - 64 - P).
            uint64_t audioStart = kPictureHeaderSize + padded;
            // The padded area may reach past the frame's end even when the slice data fits; the
            // frame then simply has no sound.
            if (withAudio && audioStart < size) {
                parts->audio = payload + audioStart;
                parts->audioLength = size_t(size - audioStart);
            }
            return true;
        }
        case kCodingJpeg:
            if (size < kPictureHeaderSize) return refuse("short header", hdr, coding, length);
            parts->video = payload + kPictureHeaderSize;
            parts->videoLength = size_t(size - kPictureHeaderSize);
            return true;
        default:
            return refuse("no layout", hdr, coding, length);
    }
}

bool prepareSliceData(const CDataHdr& hdr, uint8_t* payload, const PayloadParts& parts,
                      const uint8_t** data, size_t* length) {
    *data = parts.video;
    *length = parts.videoLength;
    if (!hdr.isKeyFrame()) return true;
    FrameSize fs = hdr.frameSize();
    uint8_t sets[CH264StreamHeaderManager::kMaxLength];
    CH264StreamHeaderManager manager;
    int n = manager.build(fs.width, fs.height, sets, sizeof sets);
    if (n <= 0) return false;
    // Overwrites the end of the picture header so that sets and slice data are contiguous without
    // copying the slice: 30 bytes of sets start at byte 34. Header fields there must be read
    // beforehand, and n must not exceed 64.
    std::memcpy(payload + kPictureHeaderSize - size_t(n), sets, size_t(n));
    *data = payload + kPictureHeaderSize - size_t(n);
    *length = parts.videoLength + size_t(n);
    return true;
}

FrameSize jpegPictureSize(const uint8_t* payload) {
    // Byte 5 of 44 and byte 4 of 30 give 704 x 480.
    return {payload[5] * 16, payload[4] * 16};
}

long rebuildJpegStream(const uint8_t* payload, const PayloadParts& parts, uint8_t* out,
                       size_t capacity) {
    const size_t scan = parts.videoLength;
    const bool hasEnd = scan >= 2 && parts.video[scan - 2] == 0xFF && parts.video[scan - 1] == 0xD9;
    const uint64_t total = uint64_t(CJpegHeader::kSize) + scan + (hasEnd ? 0 : 2);
    // Checked before anything is written, with the two marker bytes counted when the scan lacks
    // them.
    if (total > capacity) return -1;
    FrameSize fs = jpegPictureSize(payload);
    if (!CJpegHeader::build(fs.width, fs.height, payload[48], out)) return -1;
    if (scan) std::memcpy(out + CJpegHeader::kSize, parts.video, scan);
    if (!hasEnd) {
        out[total - 2] = 0xFF;
        out[total - 1] = 0xD9;
    }
    return long(total);
}

}  // namespace media
