#pragma once

#include <sys/types.h>
#include <map>
#include <string>
#include <vector>

#include "SafeFile.h"

namespace Zu {

// The one store of files of named sections with "key = value" lines: the
// recorder's configuration document, the server list, the options, layouts and
// map groups. Names and values are byte strings, compared byte-wise; sections
// and keys are kept (and written) in ascending byte order.
class IniFile {
  public:
    IniFile() = default;
    explicit IniFile(const std::string& path) { read(path); }

    // 0, or -1 when the file cannot be read (see SafeFile::readLimited; a file
    // larger than `maxBytes` is not read) or a key line comes before any
    // section header (the pairs read so far are kept, the store stays not
    // loaded). readError() then says which. A UTF-8 byte-order mark at the
    // start is skipped.
    int read(const std::string& path, uint64_t maxBytes = SafeFile::kNoLimit);
    // Why the last read or parse failed: an errno value of the file, or
    // EBADMSG for a key before the first section; 0 after a success.
    int readError() const { return readError_; }
    // Same rules as `read`, from text in memory.
    int parse(const std::string& text);

    // Writes the whole store to a temporary file in the same folder and renames
    // it over `path` (SafeFile::writeAtomically: never through a link), so a
    // failed write keeps the old file. 0, or -1 with the reason in errno
    // (EBADMSG for a line break, below). `mode` is
    // the new file's permission: private unless the caller asks for more, since
    // many of these files hold enciphered passwords. A store with a line break
    // in a name or value (see hasLineBreaks) is refused and nothing is written.
    int write(const std::string& path, mode_t mode = 0600) const;
    // The written form: "[name]\n" per section, "key = value\n" per key.
    // Callers that send or store it check hasLineBreaks first.
    std::string toText() const;
    // True when a section name, key or value holds a CR or LF: written out it
    // would make lines (or sections) of its own.
    bool hasLineBreaks() const;

    std::string getString(const std::string& section, const std::string& key,
                          const std::string& def) const;
    int getInt(const std::string& section, const std::string& key, int def) const;
    bool hasKey(const std::string& section, const std::string& key) const;
    bool hasSection(const std::string& section) const { return sections_.count(section) != 0; }

    void setString(const std::string& section, const std::string& key, const std::string& value);
    void setInt(const std::string& section, const std::string& key, int value);
    // A section, empty when it is new; written as its header alone.
    void addSection(const std::string& section);

    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(const std::string& section) const;

    void clear();
    bool isLoaded() const { return loaded_; }

    using KeyMap = std::map<std::string, std::string>;
    const std::map<std::string, KeyMap>& sections() const { return sections_; }

  private:
    int parseLines(const std::string& text);

    bool loaded_ = false;
    int readError_ = 0;
    std::map<std::string, KeyMap> sections_;
    std::string current_;  // name of the current section
    bool hasCurrent_ = false;
};

}  // namespace Zu
