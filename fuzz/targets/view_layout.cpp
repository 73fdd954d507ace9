// Layout files of the live view: any file reads without fault; every pane
// taken lies in 0..97 with a channel of 0..15, and a layout that read and
// could be written reads back the same.
#include "FuzzSupport.h"
#include "display/ViewLayoutFile.h"

namespace {

bool same(const ViewLayoutFile::Content& a, const ViewLayoutFile::Content& b) {
    if (a.layout != b.layout || a.panes.size() != b.panes.size()) return false;
    for (size_t i = 0; i < a.panes.size(); ++i)
        if (a.panes[i].pane != b.panes[i].pane || a.panes[i].server != b.panes[i].server ||
            a.panes[i].channel != b.panes[i].channel)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeTempFile("Fuzz.lay", data, size);
    ViewLayoutFile::ReadResult result = ViewLayoutFile::read(path);
    if (!result.error.empty()) return 0;
    for (const auto& a : result.content.panes)
        if (a.pane < 0 || a.pane > 97 || a.channel < 0 || a.channel > 15)
            fuzz::fail("pane or channel out of range");
    const std::string copy = fuzz::tempFolder() + "/Copy.lay";
    if (!ViewLayoutFile::write(copy, result.content)) return 0;
    ViewLayoutFile::ReadResult again = ViewLayoutFile::read(copy);
    if (!again.error.empty()) fuzz::fail("a written layout cannot be read");
    if (!same(again.content, result.content)) fuzz::fail("a layout changed by a write and a read");
    return 0;
}
