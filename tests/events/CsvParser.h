/*
 * One pass over the text splits CSV into rows of fields, with flags for being inside quotes and
 * for a field that has been quoted.
 */
#pragma once

#include <string>
#include <vector>

namespace events_test {

// A small RFC 4180 reader, to read back what the export wrote.
inline std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                // The text "a""b" reads as a"b: the pair adds one quote and the index steps past
                // the second.
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            wasQuoted = false;
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // The last CRLF opened a row that got no fields, so it goes; empty text gives no rows.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace events_test
