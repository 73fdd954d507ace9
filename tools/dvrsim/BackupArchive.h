#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dvrsim/MaintenancePlan.h"

namespace dvrsim {

// The recording files that the backup connection offers: a deterministic
// list made from the scenario's [BACKUP] plan, and contents made from the
// file ids alone, so that a test can compute every byte it should receive.
//
// Content: byte i of a part is byte (i mod 4) (least significant first) of
//   word(part, id1, id2, i div 4) = mix(n XOR mix(id1 * 0x9E3779B9 XOR mix(id2 + part *
//   0x632BE5AB)))
// with part 1 for the data part and 2 for the index part, all arithmetic on
// 32 bits, and mix(x): x ^= x >> 16; x *= 0x7FEB352D; x ^= x >> 15;
// x *= 0x846CA68B; x ^= x >> 16. The index part is 16 * (1 + size div 65536)
// bytes long.
class BackupArchive {
  public:
    struct File {
        uint32_t id1 = 0;
        uint32_t id2 = 0;
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t size = 0;
    };

    // `startedAt`: the simulator's start (seconds since 1970); a plan without a
    // start puts the files so that the last one ends at the whole hour before it.
    BackupArchive(const BackupPlan& plan, uint32_t startedAt);

    const std::vector<File>& files() const { return files_; }
    // The files that overlap [from, to].
    std::vector<File> between(uint32_t from, uint32_t to) const;
    // The file with these ids, or null.
    const File* find(uint32_t id1, uint32_t id2) const;

    static uint32_t indexLength(uint32_t dataSize);
    // Fills out[0..n) with bytes offset.. of a part (1 data, 2 index).
    static void content(int part, uint32_t id1, uint32_t id2, uint64_t offset, uint8_t* out,
                        size_t n);

  private:
    std::vector<File> files_;
};

}  // namespace dvrsim
