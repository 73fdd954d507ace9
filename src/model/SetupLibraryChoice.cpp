#include "model/SetupLibraryChoice.h"

#include <filesystem>

#ifndef VEYRA_SETUP_FROM_PROGRAM
#error "VEYRA_SETUP_FROM_PROGRAM: the setup folder from the program's folder (CMake sets it)"
#endif

namespace model {

namespace fs = std::filesystem;

std::string SetupLibraryChoice::fileName(uint32_t modelCode) {
    if (modelCode >= 1 && modelCode <= 3) return "kelp.so";
    if (modelCode >= 4 && modelCode <= 9) return "kelp2.so";
    return {};
}

std::string SetupLibraryChoice::installedFolder() {
    return VEYRA_SETUP_FROM_PROGRAM;
}

std::vector<std::string> SetupLibraryChoice::searchFolders(const std::string& programFolder,
                                                           const std::string& installed) {
    std::vector<std::string> folders;
    if (programFolder.empty() || programFolder.front() != '/') return folders;
    const fs::path program(programFolder);
    const auto add = [&folders](const fs::path& folder) {
        std::string text = folder.lexically_normal().string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        for (const std::string& f : folders)
            if (f == text) return;
        folders.push_back(std::move(text));
    };
    // An absolute installed folder is taken as it stands (operator/ keeps it).
    if (!installed.empty()) add(program / installed);
    add(program / "setup");
    return folders;
}

std::string SetupLibraryChoice::locate(const std::string& programFolder, uint32_t modelCode,
                                       const Exists& exists, const std::string& installed) {
    const std::string name = fileName(modelCode);
    const std::vector<std::string> folders = searchFolders(programFolder, installed);
    if (name.empty() || folders.empty()) return {};
    for (const std::string& folder : folders) {
        const std::string path = (fs::path(folder) / name).string();
        if (exists(path)) return path;
    }
    return (fs::path(folders.front()) / name).string();
}

bool SetupLibraryChoice::isFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace model
