#pragma once

#include <string>

#include "model/SetupAbi.h"
#include "model/SetupArguments.h"

namespace model {

// One loaded setup library and its three exports. Released (unloaded) by
// `release` or when the object goes. Only absolute paths are loaded, so the
// current folder never decides which code runs.
//
// Threads: the user-interface thread only (show runs the library's modal
// interface there; disconnect is called there while show runs).
class SetupLibrary {
  public:
    SetupLibrary() = default;
    ~SetupLibrary();
    SetupLibrary(const SetupLibrary&) = delete;
    SetupLibrary& operator=(const SetupLibrary&) = delete;

    // Loads the library and looks up its exports. False, with the loader's
    // reason in *error, when the path is not absolute or the file cannot be
    // loaded (missing, not a library, unresolved symbols).
    bool load(const std::string& absolutePath, std::string* error);
    bool isLoaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

    bool hasName() const { return name_ != nullptr; }
    bool hasShow() const { return show_ != nullptr; }
    bool hasDisconnect() const { return disconnect_ != nullptr; }

    // Calls `name` when present.
    void callName();
    // Calls `show` and returns its result; -1 without it.
    int show(const SetupArguments& arguments);
    // Calls `disconnect`; false when the library has none.
    bool callDisconnect();

    // Unloads the library; the exports are forgotten.
    void release();

  private:
    void* handle_ = nullptr;
    std::string path_;
    VeyraSetupNameFn name_ = nullptr;
    VeyraSetupShowFn show_ = nullptr;
    VeyraSetupDisconnectFn disconnect_ = nullptr;
};

}  // namespace model
