#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace model {

// Which setup library edits a recorder's configuration, by its model code
// ("kelp.so" for models 1 to 3, "kelp2.so" for 4 to 9, none for any other),
// and where the program finds it. The libraries are looked for only under the
// program's own folder, never under the current one: first where an install
// puts them (the library folder's veyra/setup, e.g. /usr/bin/../lib/
// x86_64-linux-gnu/veyra/setup), then in setup/ beside the program, where the
// build tree has them.
class SetupLibraryChoice {
  public:
    using Exists = std::function<bool(const std::string& path)>;

    // The library's file name; empty when the model has none.
    static std::string fileName(uint32_t modelCode);
    // The install layout's setup folder as built into this program: relative
    // to the program's folder (or absolute when the layout is).
    static std::string installedFolder();
    // The folders tried, in order, for a program in programFolder whose
    // installed setup folder is `installed`; normalised, without repeats.
    // Empty when programFolder is not absolute.
    static std::vector<std::string> searchFolders(const std::string& programFolder,
                                                  const std::string& installed = installedFolder());
    // The model's library in the first of those folders where `exists` holds
    // for it; when it holds nowhere, the library's path in the first folder,
    // so that a failure names where it belongs. Empty when the model has none
    // or programFolder is not absolute.
    static std::string locate(const std::string& programFolder, uint32_t modelCode,
                              const Exists& exists = isFile,
                              const std::string& installed = installedFolder());
    // A regular file (a symbolic link to one counts).
    static bool isFile(const std::string& path);
};

}  // namespace model
