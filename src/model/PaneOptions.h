#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace model {

// The display options of the video panes, kept in options.ini (section
// "Pane") in the data folder. Booleans are stored as "Yes"/"No" and read as
// true only for the exact text "Yes"; the screen type as "DirectDraw"/"GDI";
// the camera-name colour as "#RRGGBB".
struct PaneOptions {
    static constexpr int kLayoutFiles = 10;
    static constexpr const char* kFileName = "options.ini";
    static constexpr const char* kSection = "Pane";

    bool showCameraName = true;
    bool showEvent = true;
    bool showDateTime = true;
    bool deinterlace = false;
    bool useDirectDraw = false;
    // "RecordingFormat": "AVI" (the default) or "MP4", fragmented MP4 that
    // stays playable up to its last second when the program or the machine
    // dies while recording. Anything but the exact "MP4" reads as AVI.
    bool recordMp4 = false;
    // Red in the low byte, then green, then blue (white by default).
    uint32_t cameraNameColor = 0xFFFFFF;
    // The layout file of live view (monitor) 0 to 9.
    std::array<std::string, kLayoutFiles> defaultPaneLayoutFile;

    bool operator==(const PaneOptions&) const = default;

    // What became of a load.
    enum class LoadResult {
        kLoaded,      // read; missing keys keep their defaults
        kMissing,     // no file: the defaults stand and may be written
        kUnreadable,  // a file exists but cannot be read: the defaults stand, the file is kept
    };

    // Far more than the file's dozen keys need: a larger file is not read.
    static constexpr uint64_t kMaxBytes = 64 * 1024;

    // Reads `path` into this object (the fields read replace the defaults).
    // Temporary files a cut-short save left beside it are removed first.
    // For kUnreadable, *why (when given) says why in words ("it is too
    // large", "it is a folder", "a key comes before the first [section]").
    LoadResult load(const std::string& path, std::string* why = nullptr);
    // Writes every key whole and atomically, never through a link. False,
    // with the old file kept and the reason in *why, when the write fails.
    bool save(const std::string& path, std::string* why = nullptr) const;

    // The file's text ("[Pane]" and its keys), as save writes it.
    std::string toText() const;

    // "#RRGGBB" of a colour; the colour of such a text, or white for anything
    // else (only "#" and six hexadecimal digits are taken).
    static std::string colorText(uint32_t color);
    static uint32_t parseColor(const std::string& text);
};

}  // namespace model
