/*
 * Translates the numeric codes of profiles and alarms into text by table lookup, and a frame rate
 * back into its code. NTSC codes index their table directly, while PAL codes start at a base, so
 * the code alone tells the standard. The results are string literals that the caller must not
 * free.
 */
#include "CodeText.h"

#include <iterator>

namespace DVR {

namespace {

constexpr const char* kNtscRateTexts[] = {"30", "15", "7.5", "3.75", "1.88"};
constexpr const char* kPalRateTexts[] = {"25", "12.5", "6.25", "3.13", "1.56"};
// Exact rates for the reverse lookup, in the same order as the text tables. The texts are rounded,
// 1.88 for 1.875, so they cannot serve for the comparison.
constexpr double kNtscRates[] = {30, 15, 7.5, 3.75, 1.875};
constexpr double kPalRates[] = {25, 12.5, 6.25, 3.125, 1.5625};
constexpr int kPalRateBase = 20;

constexpr const char* kNtscSizeTexts[] = {"704x480", "704x240", "352x240"};
constexpr const char* kPalSizeTexts[] = {"704x576", "704x288", "352x288"};
constexpr int kPalSizeBase = 10;

constexpr const char* kQualityTexts[] = {"Best", "High", "Medium", "Low", "Lowest"};

constexpr const char* kPostAlarmTexts[] = {
    "None",   "1 Sec",  "3 Sec", "5 Sec", "10 Sec", "15 Sec", "20 Sec", "25 Sec",  "30 Sec",
    "40 Sec", "50 Sec", "1 Min", "2 Min", "3 Min",  "5 Min",  "10 Min", "Continue"};

template <size_t N>
const char* textAt(const char* const (&table)[N], int index) {
    return index >= 0 && size_t(index) < N ? table[index] : "";
}

}  // namespace

const char* frameRateText(int code) {
    // Code 22 is PAL entry 2, "6.25". Codes 5 to 19 go to the NTSC table, lie past its end and
    // give the empty text.
    if (code >= kPalRateBase) return textAt(kPalRateTexts, code - kPalRateBase);
    return textAt(kNtscRateTexts, code);
}

int frameRateCode(double rate) {
    // Comparing doubles with == works because binary floating point holds all these rates exactly:
    // 240.0 / 16 is exactly 15 and finds code 1.
    for (size_t i = 0; i < std::size(kNtscRates); ++i)
        if (kNtscRates[i] == rate) return int(i);
    for (size_t i = 0; i < std::size(kPalRates); ++i)
        if (kPalRates[i] == rate) return kPalRateBase + int(i);
    return -1;
}

const char* sizeText(int code) {
    if (code >= kPalSizeBase) return textAt(kPalSizeTexts, code - kPalSizeBase);
    return textAt(kNtscSizeTexts, code);
}

const char* qualityText(int code) {
    return textAt(kQualityTexts, code);
}

const char* preAlarmText(int code) {
    return code == 1 ? "5 Sec" : "None";
}

const char* postAlarmText(int code) {
    return textAt(kPostAlarmTexts, code);
}

const char* alarmTypeText(int type) {
    return type == 0 ? "N/O" : "N/C";
}

}  // namespace DVR
