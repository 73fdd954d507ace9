/*
 * Reads up to three announced files back to back from one stream, hashing each in pieces of at
 * most 64 KiB and journalling it before the next begins. The first short read ends the run.
 */
#include "dvrsim/UpgradeReceiver.h"

#include <cstdio>

#include "dvrsim/Journal.h"
#include "dvrsim/Sha256.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

bool UpgradeReceiver::run(const std::vector<uint8_t>& announcement, const Receive& receive) {
    // The sizes follow the first two bytes, so the message must have at least 14. The braced list
    // below is evaluated left to right, which keeps them in file order.
    Zu::ByteReader r(announcement.data() + 2, 12);
    const uint32_t sizes[3] = {r.u32be(), r.u32be(), r.u32be()};
    std::vector<uint8_t> buffer(65536);
    for (int part = 1; part <= 3; ++part) {
        const uint64_t size = sizes[part - 1];
        // An absent file gets no journal entry.
        if (size == 0) continue;
        Sha256 digest;
        uint8_t head[64];
        size_t headSize = 0;
        uint64_t got = 0;
        while (got < size) {
            // Never asks beyond the current file, since the next one follows without a separator.
            const size_t n = size - got < buffer.size() ? size_t(size - got) : buffer.size();
            const size_t arrived = receive(buffer.data(), n);
            for (size_t i = 0; i < arrived && headSize < sizeof head; ++i)
                head[headSize++] = buffer[i];
            digest.update(buffer.data(), arrived);
            got += arrived;
            if (arrived < n) {
                printf(
                    "UpgradeReceiver::run file %d cut short after %llu of %llu bytes; ending the "
                    "connection\n",
                    part, static_cast<unsigned long long>(got),
                    static_cast<unsigned long long>(size));
                journal_.recordUpgradePart(part, got, head, headSize, std::string());
                return false;
            }
        }
        journal_.recordUpgradePart(part, got, head, headSize, digest.hex());
    }
    return true;
}

}  // namespace dvrsim
