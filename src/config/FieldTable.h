#pragma once

#include <span>
#include <string>
#include <type_traits>

#include "Encoding.h"
#include "foundation/IniFile.h"

// Tables of the plain keys of a section record: the key, the field that holds
// it and the value that a missing key loads as. Clamps and "keep when
// missing" rules stay in the record's own load.
namespace DVR {

template <typename Record>
struct IntField {
    const char* key;
    int Record::*field;
    int loadDefault;
};

template <typename Record>
struct SwitchField {
    const char* key;
    bool Record::*field;
    bool loadDefault;
};

template <typename Record>
struct TextField {
    const char* key;
    std::string Record::*field;
    const char* loadDefault;
};

template <typename Record>
void loadFields(const Zu::IniFile& store, const std::string& section, Record& record,
                std::type_identity_t<std::span<const IntField<Record>>> fields) {
    for (const auto& f : fields)
        record.*f.field = store.getInt(section, f.key, f.loadDefault);
}

template <typename Record>
void loadFields(const Zu::IniFile& store, const std::string& section, Record& record,
                std::type_identity_t<std::span<const SwitchField<Record>>> fields) {
    for (const auto& f : fields)
        record.*f.field = readSwitch(store, section, f.key, f.loadDefault);
}

template <typename Record>
void loadFields(const Zu::IniFile& store, const std::string& section, Record& record,
                std::type_identity_t<std::span<const TextField<Record>>> fields) {
    for (const auto& f : fields)
        record.*f.field = store.getString(section, f.key, f.loadDefault);
}

template <typename Record>
void saveFields(Zu::IniFile& store, const std::string& section, const Record& record,
                std::type_identity_t<std::span<const IntField<Record>>> fields) {
    for (const auto& f : fields)
        store.setInt(section, f.key, record.*f.field);
}

template <typename Record>
void saveFields(Zu::IniFile& store, const std::string& section, const Record& record,
                std::type_identity_t<std::span<const SwitchField<Record>>> fields) {
    for (const auto& f : fields)
        store.setInt(section, f.key, record.*f.field ? 1 : 0);
}

template <typename Record>
void saveFields(Zu::IniFile& store, const std::string& section, const Record& record,
                std::type_identity_t<std::span<const TextField<Record>>> fields) {
    for (const auto& f : fields)
        store.setString(section, f.key, record.*f.field);
}

// A text that loads as `fallback` when it is missing or empty.
inline std::string textOr(const Zu::IniFile& store, const std::string& section, const char* key,
                          const char* fallback) {
    std::string value = store.getString(section, key, "");
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace DVR
