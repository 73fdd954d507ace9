#include "model/SetupLibraryChoice.h"

namespace model {

std::string SetupLibraryChoice::relativePath(uint32_t modelCode) {
    if (modelCode >= 1 && modelCode <= 3) return "setup/kelp.so";
    if (modelCode >= 4 && modelCode <= 9) return "setup/kelp2.so";
    return {};
}

std::string SetupLibraryChoice::absolutePath(const std::string& programFolder, uint32_t modelCode) {
    const std::string relative = relativePath(modelCode);
    if (relative.empty() || programFolder.empty() || programFolder.front() != '/') return {};
    std::string folder = programFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? "/" + relative : folder + "/" + relative;
}

}  // namespace model
