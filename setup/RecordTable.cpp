/*
 * Treats the configuration as its own saved text: the document is written out and parsed into an
 * ini store, whose sections and keys become the records. An edit changes one key in that store and
 * loads the result into a copy, which replaces the document only if it loads. The FTP password
 * goes round the text and is read and set on the configuration directly.
 */
#include "setup/RecordTable.h"

#include "foundation/IniFile.h"

namespace setup {

namespace {

// Listing, reading and setting all ask this, so an excluded section is refused even when named
// directly.
bool editable(const std::string& section) {
    return section != "USER" && section != "ZENDFLAG";
}

bool written(const DVR::Config& config, Zu::IniFile* store) {
    std::string text;
    return config.saveText(&text) == DVR::Config::kSaved && store->parse(text) == 0;
}

}  // namespace

std::vector<std::string> RecordTable::sections(const DVR::Config& config) {
    Zu::IniFile store;
    std::vector<std::string> names;
    if (!written(config, &store)) return names;
    for (const std::string& s : store.sectionNames())
        if (editable(s)) names.push_back(s);
    return names;
}

std::vector<RecordRow> RecordTable::rows(const DVR::Config& config, const std::string& section) {
    std::vector<RecordRow> rows;
    Zu::IniFile store;
    if (!editable(section) || !written(config, &store)) return rows;
    for (const std::string& key : store.keyNames(section)) {
        RecordRow row;
        row.key = key;
        row.rule = FieldRules::rule(section, key);
        row.value = store.getString(section, key, "");
        if (row.rule.kind == FieldKind::kAddress) {
            std::string dotted;
            // A value that cannot be turned into dotted form is shown as it was written.
            if (FieldRules::addressToDotted(row.value, &dotted)) row.value = dotted;
        } else if (row.rule.kind == FieldKind::kPassword && section == "FTP") {
            row.value = config.ftp.password;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool RecordTable::set(DVR::Config* config, const std::string& section, const std::string& key,
                      const std::string& value, std::string* why) {
    if (!editable(section)) {
        if (why) *why = "this record is edited on its own page";
        return false;
    }
    const FieldRule rule = FieldRules::rule(section, key);
    // The check runs on the value as the user typed it, so an address is still dotted here and is
    // converted further down.
    if (!FieldRules::accepts(rule, value)) {
        if (why) *why = "the value must be " + FieldRules::rangeText(rule);
        return false;
    }
    if (rule.kind == FieldKind::kPassword && section == "FTP") {
        // Enciphered when the document is written.
        config->ftp.password = value;
        return true;
    }
    Zu::IniFile store;
    if (!written(*config, &store) || !store.hasKey(section, key)) {
        if (why) *why = "the document has no such key";
        return false;
    }
    std::string stored = value;
    if (rule.kind == FieldKind::kAddress) FieldRules::dottedToAddress(value, &stored);
    store.setString(section, key, stored);
    // Working on a copy keeps *config whole if loading fails. The final assignment changes the
    // object in place, so references that pages hold to it stay valid.
    DVR::Config edited = *config;
    if (edited.loadText(store.toText(), "setup") != DVR::Config::kLoaded) {
        if (why) *why = "the document cannot be read back";
        return false;
    }
    *config = std::move(edited);
    return true;
}

}  // namespace setup
