#pragma once

#include <cstdint>

class SocketClient;

namespace protocol {

// The PTZ request sequence of one command (codes 1 to 30) on channel
// `channel` (0-based), written on the command connection: a stop first; then,
// for a direction (2-9) both data bytes 0 and 1 = speed; zoom (10, 11) and
// focus (12, 13) first send 16 or 17 with data byte 0 = speed, then the
// command with the same block; iris (14, 15) data byte 0 = speed; presets
// (20-22) and tours (28-30) data byte 0 = value. A stop (1) is the first stop
// alone. False (after that stop) for any other code, or when a request could
// not be written. `written`, when given, grows by the requests written (the
// recorder answers each with a PTZ reply). Any thread.
bool sendPtzMove(SocketClient& client, uint8_t channel, uint8_t command, uint8_t value,
                 uint8_t speed, int* written = nullptr);

}  // namespace protocol
