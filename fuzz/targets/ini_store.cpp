// The INI store that every settings file and the configuration document go
// through: any text parses without fault, and a store that loaded comes back
// the same from its own written form (nothing a load keeps is lost by a save).
#include <string>

#include "FuzzSupport.h"
#include "foundation/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Zu::IniFile store;
    int result = store.parse(text);
    for (const auto& [section, keys] : store.sections())
        for (const auto& [key, value] : keys) {
            store.getInt(section, key, -1);
            if (store.getString(section, key, "") != value) fuzz::fail("getString differs");
        }
    if (result != 0) return 0;
    if (!store.isLoaded()) fuzz::fail("parse gave 0 without loading");

    Zu::IniFile again;
    if (again.parse(store.toText()) != 0) fuzz::fail("the written form does not parse");
    if (again.sections() != store.sections()) fuzz::fail("the written form reads back changed");
    return 0;
}
