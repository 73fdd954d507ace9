/*
 * Makes the search-data blocks for recorded seconds: one GOP header, 30 frame header slots, then
 * the H.264 payloads. block() answers from a cache and otherwise calls build(), which gets its
 * pictures through payloadsFor() and lays out the bytes. Two layouts exist, padded and compact,
 * chosen once from the model number. They differ in header order and slot size, while the field
 * values are the same.
 */
#include "dvrsim/ArchiveMedia.h"

#include <algorithm>
#include <cmath>

#include "dvrsim/ArchivePicture.h"
#include "dvrsim/ChannelMedia.h"
#include "dvrsim/Codes.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

namespace {

// 48 MiB, counted over the blocks' bytes alone.
constexpr size_t kCacheBytes = 48u << 20;
// Both the upper limit of frames in a block and the number of header slots that build() writes.
constexpr int kMaxFrames = 30;
constexpr size_t kGopHeader = 52;
constexpr size_t kFrameHeader = 40;

struct FrameFields {
    uint8_t channel = 0, type = 0, res = 0, ips = 0;
    uint16_t event = 0, index = 0;
    uint32_t size = 0, offset = 0, seconds = 0, micros = 0;
    int32_t tz = 0;
    uint32_t ts = 0;
    int32_t posOffset = 0;
    uint16_t codec = 0;
};

// The fields add up to 40 bytes, which is kFrameHeader. A new field has to come out of the closing
// zeros, because build() subtracts the written length from the slot size in unsigned arithmetic.
void writeFrameHeader(Zu::ByteWriter& w, const FrameFields& f) {
    w.u8(f.channel);
    w.u8(f.type);
    w.u8(f.res);
    w.u8(f.ips);
    w.u16le(f.event);
    w.u16le(f.index);
    w.u32le(f.size);
    w.u32le(f.offset);
    w.u32le(f.seconds);
    w.u32le(f.micros);
    w.u32le(uint32_t(f.tz));
    w.u32le(f.ts);
    w.u32le(uint32_t(f.posOffset));
    w.u16le(f.codec);
    w.zeros(2);
}

struct GopFields {
    uint16_t event = 0, framerate = 0;
    uint32_t start = 0, end = 0, startTs = 0, endTs = 0;
    uint8_t i = 0, p = 0;
    uint32_t size = 0, diskNo = 0, blkGrpNo = 0, blkNo = 0, offset = 0;
    uint16_t interval = 0;
    uint8_t channel = 0, resolution = 0;
};

// The GOP header in the buffer order (50 bytes used, 52 written).
void writeBufferHeader(Zu::ByteWriter& w, const GopFields& g) {
    w.u16le(g.event);
    w.u16le(g.framerate);
    w.u32le(g.start);
    w.u32le(g.end);
    w.u32le(g.startTs);
    w.u32le(g.endTs);
    w.u8(g.i);
    w.u8(g.p);
    w.u8(0);  // B
    w.u8(0);  // A
    w.u32le(g.size);
    w.u32le(g.diskNo);
    w.u32le(g.blkGrpNo);
    w.u32le(g.blkNo);
    w.u32le(g.offset);
    w.u16le(g.interval);
    w.u8(1);  // completed
    w.u8(0);  // hasAudio
    w.u8(g.channel);
    w.u8(g.resolution);
    w.zeros(2);
}

// The same fields in the compact order.
void writeCompactHeader(Zu::ByteWriter& w, const GopFields& g) {
    // The two zero bytes after the frame rate put the first 32-bit field at offset 8, and the
    // total is again 52 bytes.
    w.u8(g.channel);
    w.u8(g.resolution);
    w.u16le(g.event);
    w.u16le(g.framerate);
    w.zeros(2);
    w.u32le(g.start);
    w.u32le(g.end);
    w.u32le(g.startTs);
    w.u32le(g.endTs);
    w.u8(g.i);
    w.u8(g.p);
    w.u8(0);
    w.u8(0);
    w.u32le(g.size);
    w.u32le(g.diskNo);
    w.u32le(g.blkGrpNo);
    w.u32le(g.blkNo);
    w.u32le(g.offset);
    w.u16le(g.interval);
    w.u8(1);
    w.u8(0);
}

}  // namespace

// Continuous recording (1) has no event bit: type 1 gives 0, type 3 gives motion alone, type 6
// gives motion and alarm input.
uint16_t recordEventBits(int type) {
    uint16_t bits = 0;
    if (type & 2) bits |= kEventMotion;
    if (type & 4) bits |= kEventAlarmInput;
    if (type & 8) bits |= kEventPanic;
    return bits;
}

ArchiveMedia::ArchiveMedia(const Archive& archive, int model)
    : archive_(archive), padded_(model >= 4 && model <= 9) {}

std::shared_ptr<const std::vector<uint8_t>> ArchiveMedia::block(int channel, int64_t second,
                                                                int type, int frames,
                                                                std::string* error) {
    // Clamped before the key is made, so that requests for too many frames share one cache entry
    // with a request for the full GOP.
    frames = std::clamp(frames, 1, std::min(kMaxFrames, archive_.framesPerGop()));
    const Key key{channel, second, frames};
    auto hit = cache_.find(key);
    if (hit != cache_.end()) {
        // order_ runs from least to most recently used, so a hit moves its key to the back.
        order_.remove(key);
        order_.push_back(key);
        return hit->second;
    }
    auto made = build(channel, second, type, frames, error);
    // A failed build is not remembered; the next request tries again.
    if (!made) return nullptr;
    cache_[key] = made;
    order_.push_back(key);
    cachedBytes_ += made->size();
    // cache_ and order_ must hold the same keys, as the lookup result is used without a test.
    // Dropping a block frees it only once no caller holds its pointer, and `made` stays valid even
    // if its own entry is dropped.
    while (cachedBytes_ > kCacheBytes && !order_.empty()) {
        auto old = cache_.find(order_.front());
        cachedBytes_ -= old->second->size();
        cache_.erase(old);
        order_.pop_front();
    }
    return made;
}

bool ArchiveMedia::payloadsFor(int channel, int64_t second, int frames,
                               std::vector<std::vector<uint8_t>>* payloads, std::vector<bool>* key,
                               std::string* error) {
    const PictureSize size = pictureSize(archive_.resolutionCode());
    const int perGop = archive_.framesPerGop();
    // Stamped pictures depend on the second, so they are encoded anew for the block. The others
    // depend only on channel and frame number, so one GOP per channel is encoded and then reused
    // for all seconds.
    if (archive_.stampedPictures())
        return encodeH264Payloads(
            int(coding()), size.width, size.height, archive_.framesPerSecond(), perGop, frames,
            [&](Picture* p, int f) { drawArchivePicture(p, channel, second, f); }, payloads, key,
            error);
    auto it = looped_.find(channel);
    if (it == looped_.end()) {
        std::pair<std::vector<std::vector<uint8_t>>, std::vector<bool>> gop;
        // Always encodes the full GOP, even if fewer frames are asked for now, so that a later
        // request for more finds them in looped_.
        if (!encodeH264Payloads(
                int(coding()), size.width, size.height, archive_.framesPerSecond(), perGop, perGop,
                [&](Picture* p, int f) { drawChannelPicture(p, channel, f, perGop); }, &gop.first,
                &gop.second, error))
            return false;
        it = looped_.emplace(channel, std::move(gop)).first;
    }
    const size_t n = std::min(size_t(frames), it->second.first.size());
    payloads->assign(it->second.first.begin(), it->second.first.begin() + ptrdiff_t(n));
    key->assign(it->second.second.begin(), it->second.second.begin() + ptrdiff_t(n));
    return true;
}

std::shared_ptr<const std::vector<uint8_t>> ArchiveMedia::build(int channel, int64_t second,
                                                                int type, int frames,
                                                                std::string* error) {
    const int perGop = archive_.framesPerGop();
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<bool> key;
    if (!payloadsFor(channel, second, frames, &payloads, &key, error)) return nullptr;

    // Frames that would make the block larger than the client takes are left out.
    const size_t fixed = padded_ ? kPaddedPayloadOffset : kCompactPayloadOffset;
    size_t total = fixed;
    size_t kept = 0;
    // Stops at the first payload that does not fit and tries no smaller one behind it, so the kept
    // frames have no gap.
    while (kept < payloads.size() && total + payloads[kept].size() <= kMaxBlock)
        total += payloads[kept++].size();
    if (kept == 0) {
        *error = "a key frame larger than a search-data block";
        return nullptr;
    }
    payloads.resize(kept);

    const double fps = archive_.framesPerSecond();
    const uint16_t event = recordEventBits(type);
    // A running frame number: at 30 frames per GOP, second 1000 starts at 30000 and second 1001 at
    // 30030. For present-day times the product exceeds 32 bits, and the cast keeps its low 32.
    const uint32_t firstTs = uint32_t(second * perGop);
    GopFields g;
    g.event = event;
    g.framerate = uint16_t(archive_.frameRateCode());
    g.start = g.end = uint32_t(second);
    g.startTs = firstTs;
    g.endTs = firstTs + uint32_t(kept - 1);
    g.i = 1;
    g.p = uint8_t(kept - 1);
    // Counted from the compact payload offset in both layouts, so the stated size does not depend
    // on the padding.
    g.size = uint32_t(kCompactPayloadOffset);
    for (const auto& p : payloads)
        g.size += uint32_t(p.size());
    // Derived from the time, so that different seconds get different pairs: second 90061 gives
    // group 1, block 3661.
    g.blkGrpNo = uint32_t(second / 86400);
    g.blkNo = uint32_t(second % 86400);
    g.interval = uint16_t(kept);
    g.channel = uint8_t(channel);
    g.resolution = uint8_t(archive_.resolutionCode());

    auto out = std::make_shared<std::vector<uint8_t>>();
    out->reserve(total);
    Zu::ByteWriter w(*out);
    if (padded_) {
        writeBufferHeader(w, g);
        w.zeros(kPaddedSlot - kGopHeader);
    } else {
        writeCompactHeader(w, g);
    }
    uint32_t offset = 0;
    // Unused slots are written as zeros, which keeps the payload start independent of the frame
    // count: 52 + 30 * 40 = 1252 bytes in the compact layout.
    for (int slot = 0; slot < kMaxFrames; ++slot) {
        const size_t slotStart = out->size();
        if (size_t(slot) < kept) {
            FrameFields f;
            f.channel = uint8_t(channel);
            f.type = key[size_t(slot)] ? kFrameKey : kFrameP;
            f.res = uint8_t(archive_.resolutionCode());
            f.ips = uint8_t(archive_.frameRateCode());
            f.event = event;
            f.index = uint16_t(slot);
            f.size = uint32_t(payloads[size_t(slot)].size());
            // Relative to the first payload byte: payloads of 900 and 200 bytes get offsets 0 and
            // 900.
            f.offset = offset;
            f.seconds = uint32_t(second);
            // At 30 frames per second slot 15 gets 500000. The cap keeps the value below a full
            // second, as f.seconds is the same for the whole block.
            f.micros = archive_.sameSecondTimes()
                           ? 0
                           : uint32_t(std::min(999999.0, std::floor(slot * 1e6 / fps)));
            f.ts = firstTs + uint32_t(slot);
            f.codec = coding();
            writeFrameHeader(w, f);
            offset += f.size;
        }
        const size_t slotSize = padded_ ? kPaddedSlot : kFrameHeader;
        // Fills the rest of the slot: nothing after a frame header in the compact layout, the
        // whole slot when there is no frame.
        w.zeros(slotSize - (out->size() - slotStart));
    }
    // Same order as the slots, which the offsets above count on.
    for (const auto& p : payloads)
        w.bytes(p.data(), p.size());
    return out;
}

}  // namespace dvrsim
