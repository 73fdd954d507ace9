#pragma once

#include <cstdint>

// The texts that the user sees for what a recorder answers. Each returns null
// where nothing is to be shown.
namespace protocol::text {

constexpr const char* kInvalidProtocolVersion = "Invalid network protocol version";
constexpr const char* kUnsupportedModel = "Unsupported Model %d\n";
constexpr const char* kConfigurationNotSaved = "Failed to change configuration '%s'";
constexpr const char* kMaxConnectionExceeded = "Max connection exceed - %s";
constexpr const char* kReport = "[%s] %s";  // server name, text
constexpr const char* kEmergencyCall = "Emergency Call";

// Login refusal (byte 23 of type 4): 2 "Invalid ID", 1 "Invalid Password",
// 5 "Server is BACKUP mode", 4 "Server is SEARCH mode"; null for other codes.
const char* loginRefusal(uint8_t code);
// Search start reply (type 46): the status or the no-data flag; null when accepted.
const char* searchStartRefusal(uint8_t status, uint8_t noData);
// Search data status (type 48): 10, 11, 20, 21, 22, 30; null for other codes.
const char* searchDataStatus(uint8_t status);
// Firmware upgrade result (type 104), shown after "'<server name>' "; null for
// results outside 0 to 3.
const char* upgradeResult(uint8_t result);

}  // namespace protocol::text
