#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace dvrsim {

class Journal;

// The raw mode of the command connection after an upgrade announcement
// (type 103: the sizes of the firmware, the kernel and a third file): exactly
// the announced bytes arrive without message headers, firmware first, then
// kernel, then the third file. Each file goes into the journal with its size,
// its first bytes and its SHA-256 (a file cut short: the bytes that arrived,
// no digest).
class UpgradeReceiver {
  public:
    // Reads n bytes: the count that arrived (less than n when the stream was
    // cut or went silent).
    using Receive = std::function<size_t(uint8_t* buffer, size_t n)>;

    explicit UpgradeReceiver(Journal& journal) : journal_(journal) {}

    // `announcement`: the whole type-103 message. True when every announced
    // byte arrived.
    bool run(const std::vector<uint8_t>& announcement, const Receive& receive);

  private:
    Journal& journal_;
};

}  // namespace dvrsim
