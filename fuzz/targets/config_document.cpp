// The recorder's configuration document: any text loads without fault (or is
// refused with every record kept), and a document that loaded and can be
// written comes back the same from its written form.
#include <string>

#include "FuzzSupport.h"
#include "config/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DVR::Config config;
    static const DVR::Config defaults;
    const int result = config.loadText(text);
    if (result != DVR::Config::kLoaded) {
        if (!(config == defaults)) fuzz::fail("a refused document changed the records");
        return 0;
    }
    std::string written;
    if (config.saveText(&written) != DVR::Config::kSaved) return 0;
    DVR::Config again;
    if (again.loadText(written) != DVR::Config::kLoaded) fuzz::fail("the written form is refused");
    if (!(again == config)) fuzz::fail("the written form reads back changed");
    return 0;
}
