#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A layout file of the live view: one section named after the file (its name
// without folder and extension) with "layout" (1..8 for an N x N grid, 9 + k
// for custom layout k), "paneCount" and, for each pane with a camera,
// "pane%d" = "SERVER CHANNEL" (the channel counted from 0). A file that keeps
// a page other than the first also has "firstPane", the page's first pane.
namespace ViewLayoutFile {

struct Assignment {
    int pane = 0;
    std::string server;
    int channel = 0;  // 0..15
};

struct Content {
    int layout = 4;
    int firstPane = 0;  // 0..97; written only when not 0
    std::vector<Assignment> panes;
};

// What reading a file gave: an empty `error` on success, else the message
// for the user ("Failed to open '%s'\n", "Invalid file format(no layout
// name)", "Empty layout name", "Invalid file format(no pane list)").
struct ReadResult {
    std::string error;
    Content content;
};

// Far more than a layout of 98 panes takes: a larger file is not read.
constexpr uint64_t kMaxBytes = 1024 * 1024;

// Reads `path` ("Failed to open 'PATH' (it is too large)" and the like when
// it cannot be). Temporary files a cut-short save left beside it are
// removed. Entries beyond "paneCount" (at most 98), empty ones, ones without
// a blank and ones whose channel is not 0..15 are skipped. The layout value
// is returned as written; the view checks it against its layouts.
ReadResult read(const std::string& path);

// The layout's name: the file name without folder and extension.
std::string sectionName(const std::string& path);

// Writes the file whole and atomically, never through a symbolic link.
// False, the old file kept and the reason in *why, when the write fails or a
// server name cannot be stored on one line.
bool write(const std::string& path, const Content& content, std::string* why = nullptr);

}  // namespace ViewLayoutFile
