// serverList.ini: any file loads without fault, and a load followed by a save
// of what loaded loses nothing: the same servers and the same left-out
// entries come back, and a file that cannot be read is not written over.
#include <string>

#include "FuzzSupport.h"
#include "foundation/IniFile.h"
#include "model/ServerRegistry.h"

using model::ServerRegistry::LoadReport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeTempFile("serverList.ini", data, size);
    LoadReport report;
    auto servers = model::ServerRegistry::load(path, &report);
    for (const auto& s : servers)
        if (!model::ServerRegistry::validate(s).empty()) fuzz::fail("a loaded server is invalid");

    std::string error;
    const bool saved = model::ServerRegistry::save(path, servers, &error);
    std::string after;
    Zu::SafeFile::readLimited(path, Zu::SafeFile::kNoLimit, &after);
    if (!report.readable) {
        if (saved) fuzz::fail("an unreadable file was written over");
        if (after != std::string(reinterpret_cast<const char*>(data), size))
            fuzz::fail("an unreadable file changed");
        return 0;
    }
    if (!saved) return 0;
    LoadReport again;
    auto reloaded = model::ServerRegistry::load(path, &again);
    if (!again.readable) fuzz::fail("the saved file cannot be read");
    if (reloaded != servers) fuzz::fail("servers changed by a load and a save");
    if (again.skipped.size() != report.skipped.size())
        fuzz::fail("left-out entries lost by a load and a save");
    for (size_t i = 0; i < report.skipped.size(); ++i)
        if (again.skipped[i].name != report.skipped[i].name)
            fuzz::fail("left-out entries changed by a load and a save");
    return 0;
}
