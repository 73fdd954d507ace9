#include "model/SetupLibrary.h"

#include <dlfcn.h>

namespace model {

SetupLibrary::~SetupLibrary() {
    release();
}

bool SetupLibrary::load(const std::string& absolutePath, std::string* error) {
    release();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        if (error) *error = "not an absolute path";
        return false;
    }
    dlerror();
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = dlerror();
            *error = why ? why : "cannot be loaded";
        }
        return false;
    }
    handle_ = handle;
    path_ = absolutePath;
    name_ = reinterpret_cast<VeyraSetupNameFn>(dlsym(handle, "name"));
    show_ = reinterpret_cast<VeyraSetupShowFn>(dlsym(handle, "show"));
    disconnect_ = reinterpret_cast<VeyraSetupDisconnectFn>(dlsym(handle, "disconnect"));
    return true;
}

void SetupLibrary::callName() {
    if (name_) name_();
}

int SetupLibrary::show(const SetupArguments& a) {
    if (!show_) return -1;
    return show_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.configPath.c_str(),
                 a.modelCode, a.variant, a.deviceWord);
}

bool SetupLibrary::callDisconnect() {
    if (!disconnect_) return false;
    disconnect_();
    return true;
}

void SetupLibrary::release() {
    name_ = nullptr;
    show_ = nullptr;
    disconnect_ = nullptr;
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

}  // namespace model
