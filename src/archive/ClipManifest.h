#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive {

// The manifest beside the files of a clip export: one line per file in the
// form `sha256sum -c` checks ("HASH  NAME", the name relative to the
// manifest's folder), after comment lines ("# ...", which sha256sum skips)
// that tell what the clip is: the recorder, the time range, the export time,
// and per file its camera.
struct ClipManifest {
    struct File {
        std::string name;    // the file's name in the manifest's folder
        int channel = 0;     // 0-based
        std::string camera;  // the camera's name on the recorder
        std::string sha256;  // 64 lower-case hexadecimal digits
    };

    std::string recorder;  // the recorder's name
    std::string address;   // "HOST:PORT"
    int64_t from = 0;      // seconds since 1970
    int64_t to = 0;
    int64_t exported = 0;  // when the export finished
    std::vector<File> files;

    // The manifest's text. Recorder and camera names lose their control
    // characters, so that no name can start a line of its own; a file name
    // with a backslash or a line break is written in sha256sum's escaped form.
    std::string text() const;
};

// The SHA-256 of a file's contents as 64 lower-case hexadecimal digits;
// false (errno in *error) when it cannot be read.
bool sha256File(const std::string& path, std::string* hex, int* error = nullptr);

// "YYYY-MM-DD hh:mm:ss" in the PC's local time, and the same in UTC.
std::string localTimeText(int64_t seconds);
std::string utcTimeText(int64_t seconds);

}  // namespace archive
