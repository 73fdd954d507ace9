// options.ini: any file loads without fault, and what loaded is saved and
// read back unchanged.
#include "FuzzSupport.h"
#include "model/PaneOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeTempFile("options.ini", data, size);
    model::PaneOptions options;
    if (options.load(path) != model::PaneOptions::LoadResult::kLoaded) return 0;
    const std::string copy = fuzz::tempFolder() + "/options-saved.ini";
    if (!options.save(copy)) return 0;
    model::PaneOptions again;
    if (again.load(copy) != model::PaneOptions::LoadResult::kLoaded)
        fuzz::fail("the saved options cannot be read");
    if (!(again == options)) fuzz::fail("options changed by a save and a load");
    return 0;
}
