#pragma once

#include <string>
#include <vector>

#include "config/Config.h"
#include "setup/FieldRules.h"

namespace setup {

// One key of a record as the editor shows it: addresses dotted, the FTP
// password in clear (shown masked), everything else as the document writes it.
struct RecordRow {
    std::string key;
    std::string value;
    FieldRule rule;
};

// Every record of the document as a table of keys and values, edited through
// the configuration library: a value is checked against its rule, put into
// the written document and the document read back, so the library's own
// corrections apply and what the table shows is what will be saved.
class RecordTable {
  public:
    // The sections shown as records: every section of the written document
    // but the user table (its own page) and the end marker.
    static std::vector<std::string> sections(const DVR::Config& config);
    // The keys of one section in the written document's order.
    static std::vector<RecordRow> rows(const DVR::Config& config, const std::string& section);
    // Sets one key. False, with *why and the document unchanged, when the value
    // is outside the key's rule or the section is not editable here.
    static bool set(DVR::Config* config, const std::string& section, const std::string& key,
                    const std::string& value, std::string* why);
};

}  // namespace setup
