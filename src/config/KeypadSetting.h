#pragma once

#include <cstdint>
#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// The control keypad on the recorder's serial port (section "KEYPAD").
struct KeypadSetting {
    static constexpr int kMaxDvrId = 255;

    std::string model = "None";
    int16_t dvrId = 0;
    int baudrate = 9600;
    int16_t databit = 8;
    std::string paritybit = "None";
    std::string stopbit = "1";

    // dvrId above 255 becomes 0; a missing or 0 baudrate 9600, databit 8;
    // empty texts their constructor values.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const KeypadSetting&) const = default;
};

}  // namespace DVR
