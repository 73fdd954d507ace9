/*
 * Lays out back-to-back recording files from a plan and computes their bytes on demand, so no
 * contents are stored. The list is fixed at construction; content() needs only part, ids and
 * offset.
 */
#include "dvrsim/BackupArchive.h"

namespace dvrsim {

namespace {

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

}  // namespace

BackupArchive::BackupArchive(const BackupPlan& plan, uint32_t startedAt) {
    const uint64_t span = uint64_t(plan.files) * uint64_t(plan.length);
    uint64_t start = uint64_t(plan.start);
    // A start of 0 means "derive it": startedAt 20000 rounds down to 18000, and two files of 3600
    // s then cover 10800-14399 and 14400-17999.
    if (plan.start == 0) {
        const uint64_t hour = uint64_t(startedAt) / 3600 * 3600;
        start = hour > span ? hour - span : 0;
    }
    for (int k = 0; k < plan.files; ++k) {
        File f;
        f.id1 = plan.id1;
        f.id2 = uint32_t(plan.id2 + uint32_t(k));
        const uint64_t from = start + uint64_t(k) * uint64_t(plan.length);
        const uint64_t to = from + uint64_t(plan.length) - 1;
        // Times are computed in 64 bits and pinned to the 32-bit maximum instead of wrapping.
        f.start = uint32_t(from > 0xFFFFFFFFu ? 0xFFFFFFFFu : from);
        f.end = uint32_t(to > 0xFFFFFFFFu ? 0xFFFFFFFFu : to);
        f.size = plan.sizes.empty() ? 0 : plan.sizes[size_t(k) % plan.sizes.size()];
        files_.push_back(f);
    }
}

std::vector<BackupArchive::File> BackupArchive::between(uint32_t from, uint32_t to) const {
    std::vector<File> out;
    for (const File& f : files_)
        if (f.start <= to && f.end >= from) out.push_back(f);
    return out;
}

// The pointer refers into files_, so it must not outlive the archive.
const BackupArchive::File* BackupArchive::find(uint32_t id1, uint32_t id2) const {
    for (const File& f : files_)
        if (f.id1 == id1 && f.id2 == id2) return &f;
    return nullptr;
}

// Sizes 0 to 65535 give 16 bytes, and 65536 gives 32.
uint32_t BackupArchive::indexLength(uint32_t dataSize) {
    return 16u * (1u + dataSize / 65536u);
}

void BackupArchive::content(int part, uint32_t id1, uint32_t id2, uint64_t offset, uint8_t* out,
                            size_t n) {
    const uint32_t key = mix((id1 * 0x9E3779B9u) ^ mix(id2 + uint32_t(part) * 0x632BE5ABu));
    uint64_t at = offset;
    for (size_t i = 0; i < n; ++i, ++at) {
        // Using the absolute offset makes separately requested pieces join exactly; offset 6 is
        // byte 2 of word 1.
        const uint32_t word = mix(uint32_t(at / 4) ^ key);
        out[i] = uint8_t(word >> (8 * (at % 4)));
    }
}

}  // namespace dvrsim
