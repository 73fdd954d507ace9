#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dvrsim/Archive.h"

namespace dvrsim {

// The GOP blocks of the archive: one block per camera and recorded second,
// its frames H.264 pictures of the archive picture (ArchivePicture.h), one
// key frame then P frames, coded as the model's recorders send recorded
// video (coding 2 for models 1 to 3, coding 5 for models 4 to 9).
//
// Block layouts, multi-byte fields little-endian:
//  - compact (models 1 to 3): a 52-byte compact GOP header, thirty 40-byte
//    frame header slots, the payloads from byte 1252;
//  - padded (models 4 to 9): a 512-byte header whose first 50 bytes are the
//    GOP header in buffer order, thirty 512-byte slots with a 40-byte frame
//    header at the start of each, the payloads from byte 15872.
// Blocks are built on demand and the last ones kept (about 48 MiB).
// One thread at a time (the command connection's).
class ArchiveMedia {
  public:
    static constexpr size_t kCompactPayloadOffset = 1252;
    static constexpr size_t kPaddedPayloadOffset = 15872;
    static constexpr size_t kPaddedSlot = 512;
    // The client's receive capacity for one search-data block.
    static constexpr size_t kMaxBlock = 1048576;

    ArchiveMedia(const Archive& archive, int model);

    bool padded() const { return padded_; }
    uint16_t coding() const { return padded_ ? 5 : 2; }

    // The block of camera `channel` (0-based) at `second`, recorded with the
    // type bits `type`, holding the first `frames` frames of that second (1
    // up to the archive's frames per GOP). Null with a reason when the
    // encoder fails.
    std::shared_ptr<const std::vector<uint8_t>> block(int channel, int64_t second, int type,
                                                      int frames, std::string* error);

  private:
    using Key = std::tuple<int, int64_t, int>;  // channel, second, frames

    std::shared_ptr<const std::vector<uint8_t>> build(int channel, int64_t second, int type,
                                                      int frames, std::string* error);

    // The pictures of `frames` frames of a camera's second: coded anew with
    // the time stamped (stamped pictures), or one GOP of the live test
    // picture per camera, coded once.
    bool payloadsFor(int channel, int64_t second, int frames,
                     std::vector<std::vector<uint8_t>>* payloads, std::vector<bool>* key,
                     std::string* error);

    const Archive& archive_;
    const bool padded_;
    std::map<int, std::pair<std::vector<std::vector<uint8_t>>, std::vector<bool>>> looped_;
    std::map<Key, std::shared_ptr<const std::vector<uint8_t>>> cache_;
    std::list<Key> order_;  // least recently used first
    size_t cachedBytes_ = 0;
};

// Event bits of recorded frames for the record type bits: motion (0x0001)
// for type 2, alarm input (0x0002) for type 4, panic (0x0008) for type 8.
uint16_t recordEventBits(int type);

}  // namespace dvrsim
