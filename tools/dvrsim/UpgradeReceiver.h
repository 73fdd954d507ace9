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

    enum class Outcome {
        Whole,     // every announced byte arrived: the result is to be sent
        CutShort,  // the stream was cut: the connection ends
        Answered,  // answered early (below); the session goes on with messages
    };

    // `announcement`: the whole type-103 message. With answerAfter > 0 the
    // recorder answers once that many bytes have arrived (`answer` sends the
    // result, as one that found the firmware bad): it then takes what is
    // still under way with `drain` (which returns 0 once the client has
    // stopped sending) and goes back to messages. Every announced file is
    // journaled with the bytes that arrived of it.
    Outcome run(const std::vector<uint8_t>& announcement, const Receive& receive,
                uint64_t answerAfter = 0, const std::function<bool()>& answer = {},
                const Receive& drain = {});

  private:
    Journal& journal_;
};

}  // namespace dvrsim
