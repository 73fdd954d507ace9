#pragma once

#include <cstdint>
#include <string>

namespace model {

// Which setup library edits a recorder's configuration, by its model code:
// "setup/kelp.so" for models 1 to 3, "setup/kelp2.so" for 4 to 9, none for
// any other. The library is always loaded from the program's own folder,
// never from the current one.
class SetupLibraryChoice {
  public:
    // The path relative to the program's folder; empty when the model has none.
    static std::string relativePath(uint32_t modelCode);
    // programFolder + "/" + that path; empty when the model has none or the
    // folder is not absolute.
    static std::string absolutePath(const std::string& programFolder, uint32_t modelCode);
};

}  // namespace model
