/*
 * Reads and writes the pane options as one ini section, translating between fields and text. load
 * assigns the fields only after the file has been read, so on a missing or unreadable file they
 * keep what they held. toText builds its text from the fields alone and save writes just that, so
 * other keys in an existing file are not carried over. Colours pass through colorText and
 * parseColor, which reverse each other for 24-bit values.
 */
#include "model/PaneOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <cstdio>

#include "foundation/IniFile.h"

namespace model {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

const char* yesNo(bool value) { return value ? "Yes" : "No"; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string layoutKey(int index) { return "DefaultPaneLayoutFile-" + std::to_string(index); }

}  // namespace

std::string PaneOptions::colorText(uint32_t color) {
    // Room for seven characters and the terminator; the masks hold each part to two digits. Red
    // comes from the low byte, so 0x0000FF gives "#FF0000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
}

uint32_t PaneOptions::parseColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return kWhite;
    uint32_t color = 0;
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return kWhite;
        // The first pair of digits lands in the low byte: "#102030" becomes 0x302010.
        color |= static_cast<uint32_t>(high * 16 + low) << (8 * i);
    }
    return color;
}

PaneOptions::LoadResult PaneOptions::load(const std::string& path, std::string* why) {
    Zu::SafeFile::removeStaleTemporaries(path);
    Zu::IniFile ini;
    if (ini.read(path, kMaxBytes) != 0) {
        const int error = ini.readError();
        if (error == ENOENT) return LoadResult::kMissing;
        if (why)
            *why = error == EBADMSG ? "a key comes before the first [section]"
                                    : Zu::SafeFile::errorText(error);
        return LoadResult::kUnreadable;
    }
    auto flag = [&](const char* key) { return ini.getString(kSection, key, "") == "Yes"; };
    showCameraName = flag("ShowCameraName");
    showEvent = flag("ShowEvent");
    showDateTime = flag("ShowDateTime");
    deinterlace = flag("Deinterlace");
    useDirectDraw = ini.getString(kSection, "ScreenType", "") == "DirectDraw";
    recordMp4 = ini.getString(kSection, "RecordingFormat", "") == "MP4";
    const std::string color = ini.getString(kSection, "CameraNameColor", "");
    // An absent or empty text leaves the colour alone; a malformed one turns it white.
    if (!color.empty()) cameraNameColor = parseColor(color);
    for (int i = 0; i < kLayoutFiles; ++i) {
        const std::string file = ini.getString(kSection, layoutKey(i), "");
        if (!file.empty()) defaultPaneLayoutFile[i] = file;
    }
    return LoadResult::kLoaded;
}

std::string PaneOptions::toText() const {
    Zu::IniFile ini;
    ini.setString(kSection, "ShowCameraName", yesNo(showCameraName));
    ini.setString(kSection, "ShowEvent", yesNo(showEvent));
    ini.setString(kSection, "ShowDateTime", yesNo(showDateTime));
    ini.setString(kSection, "Deinterlace", yesNo(deinterlace));
    ini.setString(kSection, "ScreenType", useDirectDraw ? "DirectDraw" : "GDI");
    ini.setString(kSection, "RecordingFormat", recordMp4 ? "MP4" : "AVI");
    ini.setString(kSection, "CameraNameColor", colorText(cameraNameColor));
    for (int i = 0; i < kLayoutFiles; ++i)
        ini.setString(kSection, layoutKey(i), defaultPaneLayoutFile[i]);
    return ini.toText();
}

bool PaneOptions::save(const std::string& path, std::string* why) const {
    // An empty path fails without setting *why, so a caller cannot count on a reason with every
    // false.
    if (path.empty()) return false;
    const int error = Zu::SafeFile::writeAtomically(path, toText(), 0644);
    if (error != 0 && why) *why = Zu::SafeFile::errorText(error);
    return error == 0;
}

}  // namespace model
