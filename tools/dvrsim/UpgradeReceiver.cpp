/*
 * Reads the announced upgrade files from the raw stream one after another and journals each with
 * its size, first bytes and digest. One loop serves both phases: bytes come from `receive` until
 * the early answer is given and from `drain` after it. A short read means a cut stream in the
 * first phase but the expected end of sending in the second.
 */
#include "dvrsim/UpgradeReceiver.h"

#include <cstdio>

#include "dvrsim/Journal.h"
#include "dvrsim/Sha256.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

UpgradeReceiver::Outcome UpgradeReceiver::run(const std::vector<uint8_t>& announcement,
                                               const Receive& receive, uint64_t answerAfter,
                                               const std::function<bool()>& answer,
                                               const Receive& drain) {
    // The three sizes are big-endian and follow the 2-byte header, so the announcement must hold
    // at least 14 bytes.
    Zu::ByteReader r(announcement.data() + 2, 12);
    // A braced list is evaluated from left to right, which keeps the sizes in stream order.
    const uint32_t sizes[3] = {r.u32be(), r.u32be(), r.u32be()};
    std::vector<uint8_t> buffer(65536);
    uint64_t total = 0;
    bool answered = false;
    for (int part = 1; part <= 3; ++part) {
        const uint64_t size = sizes[part - 1];
        if (size == 0) continue;
        Sha256 digest;
        uint8_t head[64];
        size_t headSize = 0;
        uint64_t got = 0;
        bool drained = false;
        while (got < size && !drained) {
            size_t n = size - got < buffer.size() ? size_t(size - got) : buffer.size();
            // Shortens the read so that the answer falls exactly on the limit: with answerAfter
            // 100000 the reads are 65536 and then 34464 bytes. total counts across files and stays
            // below answerAfter until the answer is given, so the subtraction cannot wrap.
            if (answerAfter > 0 && !answered && answerAfter - total < n)
                n = size_t(answerAfter - total);
            const size_t arrived =
                answered ? drain(buffer.data(), n) : receive(buffer.data(), n);
            for (size_t i = 0; i < arrived && headSize < sizeof head; ++i)
                head[headSize++] = buffer[i];
            digest.update(buffer.data(), arrived);
            got += arrived;
            total += arrived;
            if (answered) {
                drained = arrived < n;
                continue;
            }
            if (arrived < n) {
                printf(
                    "UpgradeReceiver::run file %d cut short after %llu of %llu bytes; ending the "
                    "connection\n",
                    part, static_cast<unsigned long long>(got),
                    static_cast<unsigned long long>(size));
                journal_.recordUpgradePart(part, got, head, headSize, std::string());
                return Outcome::CutShort;
            }
            if (answerAfter > 0 && total >= answerAfter) {
                printf("UpgradeReceiver::run answering after %llu bytes\n",
                       static_cast<unsigned long long>(total));
                if (!answer()) return Outcome::CutShort;
                answered = true;
            }
        }
        journal_.recordUpgradePart(part, got, head, headSize,
                                   got == size ? digest.hex() : std::string());
        // Once the client has stopped, the later files get no bytes at all.
        if (drained) {
            // Size 0 is passed with `head`, so the previous file's first bytes are not recorded
            // for these.
            for (int later = part + 1; later <= 3; ++later)
                if (sizes[later - 1] != 0) journal_.recordUpgradePart(later, 0, head, 0, {});
            return Outcome::Answered;
        }
    }
    // Answered holds even if every byte arrived afterwards, as the result has already been sent.
    return answered ? Outcome::Answered : Outcome::Whole;
}

}  // namespace dvrsim
