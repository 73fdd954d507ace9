#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace protocol {

// Frame-rate codes of the 16 cameras' normal recording profile, as a new
// connection holds them before the first document arrives (code 1, "15").
std::array<uint16_t, 16> defaultFrameRateCodes();

// THE ONE PLACE where the command connection reads a received configuration
// document (type 6). It parses the text in memory and reads only what the
// connection itself needs: the end marker and each camera's frame-rate code.
// When the configuration library is in, this is where `Config` loads the text
// and the codes are copied from its camera records.
//
// 0 loaded; -1 bad document (the end marker is missing or 0: the document did
// not arrive whole); -2 empty document. Only a load that returns 0 changes
// `frameRateCodes`; a code that is missing or -1 keeps its value.
int loadConfigurationDocument(const std::string& text, std::array<uint16_t, 16>& frameRateCodes);

}  // namespace protocol
