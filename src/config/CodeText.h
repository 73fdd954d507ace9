#pragma once

// Texts of the codes that camera profiles and alarms carry, as the properties
// pane shows them. Unknown codes have the empty text.
namespace DVR {

// 0..4: "30" "15" "7.5" "3.75" "1.88" (NTSC); 20..24: "25" "12.5" "6.25" "3.13" "1.56" (PAL).
const char* frameRateText(int code);
// The code whose rate is exactly `rate`, NTSC rates first, then PAL; -1 if none.
int frameRateCode(double rate);
// 0..2: "704x480" "704x240" "352x240"; 10..12: "704x576" "704x288" "352x288".
const char* sizeText(int code);
// 0..4: "Best" "High" "Medium" "Low" "Lowest".
const char* qualityText(int code);
// 1: "5 Sec"; every other value "None".
const char* preAlarmText(int code);
// 0: "None", 1..15: "1 Sec" .. "10 Min", 16: "Continue".
const char* postAlarmText(int code);
// 0: "N/O" (normally open contact); any other type "N/C" (normally closed).
const char* alarmTypeText(int type);

}  // namespace DVR
