#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvrsim/Messages.h"

// The search replies that carry what the archive holds.
namespace dvrsim::msg {

// Type 42: the month and one flag per day 1..31.
Bytes calendarReply(uint16_t year, uint16_t month, const std::array<uint8_t, 31>& days);
// Type 44: the 1-based channel, the date and the 17 280 bytes of minute records.
Bytes minuteMapReply(uint8_t channel1Based, uint16_t year, uint16_t month, uint16_t day,
                     const std::vector<uint8_t>& records);
// Type 48 with one GOP block.
Bytes searchDataReply(uint8_t status, uint8_t channel, const std::vector<uint8_t>& block);

}  // namespace dvrsim::msg
