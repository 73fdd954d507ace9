/*
 * Takes the cameras' frame-rate codes out of a configuration text held in memory. The end marker
 * is tested before the first code is written, so a rejected document leaves the caller's array as
 * it was.
 */
#include "protocol/ConfigurationLoad.h"

#include <cstdio>

#include "foundation/IniFile.h"

namespace protocol {

std::array<uint16_t, 16> defaultFrameRateCodes() {
    std::array<uint16_t, 16> codes;
    codes.fill(1);
    return codes;
}

int loadConfigurationDocument(const std::string& text, std::array<uint16_t, 16>& frameRateCodes) {
    if (text.empty()) {
        printf("SocketClient::loadConfiguration document size zero.\n");
        return -2;
    }
    Zu::IniFile store;
    store.parse(text);  // like a file read, its result is not examined: the end marker decides
    if (store.getInt("ZENDFLAG", "endFlag", 0) == 0) {
        printf("SocketClient::loadConfiguration bad document.\n");
        return -1;
    }
    for (size_t i = 0; i < frameRateCodes.size(); ++i) {
        // Sections count from 1 and the array from 0: index 0 reads "CAMERA+1" and index 15 reads
        // "CAMERA+16".
        const std::string section = "CAMERA+" + std::to_string(i + 1);
        if (!store.hasKey(section, "fps")) continue;
        int code = store.getInt(section, "fps", -1);
        if (code == -1) continue;
        frameRateCodes[i] = uint16_t(code);
    }
    return 0;
}

}  // namespace protocol
