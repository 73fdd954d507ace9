/*
 * Keeps named sections of key and value pairs in memory, fills them from INI text and writes them
 * back. read and parse both lead to parseLines, and write sends the output of toText to an atomic
 * file replacement. current_ is the section that parsed pairs go into, and the setters move it
 * too. File errors are kept in readError_ when reading and passed through errno when writing.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "DateTime.h"

namespace Zu {

// Earlier loaded content is dropped before the file is opened, so a failed read does not bring it
// back.
int IniFile::read(const std::string& path, uint64_t maxBytes) {
    if (loaded_) clear();
    readError_ = 0;
    std::string text;
    if (const int error = SafeFile::readLimited(path, maxBytes, &text)) {
        printf("IniFile::read '%s' file open failed. (%s)\n", path.c_str(),
               SafeFile::errorText(error).c_str());
        readError_ = error;
        return -1;
    }
    return parseLines(text);
}

int IniFile::parse(const std::string& text) {
    if (loaded_) clear();
    readError_ = 0;
    return parseLines(text);
}

int IniFile::parseLines(const std::string& text) {
    // Editors on some systems start UTF-8 text with a byte-order mark.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its newline; pos then ends up past the size and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Trimming also removes the carriage return of lines that end in CR LF.
        StringUtil::trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            // The name is taken as it stands between the brackets: "[ a ]" names the section " a
            // ", blanks included.
            current_ = line.substr(1, line.size() - 2);
            sections_[current_] = KeyMap();  // a repeated name discards the earlier pairs
            hasCurrent_ = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // A pair before the first section header has nowhere to go and fails the whole parse.
        // Lines without '=' were skipped above and do no harm there.
        if (!hasCurrent_) {
            readError_ = EBADMSG;
            return -1;
        }
        // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c". A repeated
        // key keeps its last value.
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        StringUtil::trim(key);
        StringUtil::trim(value);
        sections_[current_][key] = value;
    }
    loaded_ = true;
    readError_ = 0;
    return 0;
}

// Comments and blank lines are not stored when parsing, so reading a file and writing it back
// drops them.
std::string IniFile::toText() const {
    std::string out;
    for (const auto& [name, keys] : sections_) {
        out += '[';
        out += name;
        out += "]\n";
        for (const auto& [key, value] : keys) {
            out += key;
            out += " = ";
            out += value;
            out += '\n';
        }
    }
    return out;
}

namespace {

bool holdsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// A line break inside a value would be read back as separate lines: "x\n[y]" would open a section
// y.
bool IniFile::hasLineBreaks() const {
    for (const auto& [name, keys] : sections_) {
        if (holdsLineBreak(name)) return true;
        for (const auto& [key, value] : keys)
            if (holdsLineBreak(key) || holdsLineBreak(value)) return true;
    }
    return false;
}

int IniFile::write(const std::string& path, mode_t mode) const {
    if (hasLineBreaks()) {
        printf("IniFile::write '%s' refused: a name or value holds a line break.\n", path.c_str());
        // Set after the printf, which may itself change errno.
        errno = EBADMSG;
        return -1;
    }
    if (const int error = SafeFile::writeAtomically(path, toText(), mode)) {
        printf("IniFile::write '%s' file open failed. (%s)\n", path.c_str(),
               SafeFile::errorText(error).c_str());
        errno = error;
        return -1;
    }
    return 0;
}

std::string IniFile::getString(const std::string& section, const std::string& key,
                               const std::string& def) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return def;
    auto k = s->second.find(key);
    return k == s->second.end() ? def : k->second;
}

// An empty value counts as missing and gives def, but text without leading digits gives 0.
int IniFile::getInt(const std::string& section, const std::string& key, int def) const {
    std::string value = getString(section, key, "");
    if (value.empty()) return def;
    return StringUtil::leadingInt(value);
}

// Unlike getInt, this counts a key with an empty value as present.
bool IniFile::hasKey(const std::string& section, const std::string& key) const {
    auto s = sections_.find(section);
    return s != sections_.end() && s->second.count(key) != 0;
}

void IniFile::setString(const std::string& section, const std::string& key,
                        const std::string& value) {
    sections_[section][key] = value;
    current_ = section;
    hasCurrent_ = true;
}

void IniFile::setInt(const std::string& section, const std::string& key, int value) {
    setString(section, key, std::to_string(value));
}

void IniFile::addSection(const std::string& section) {
    // operator[] creates the section when it is missing and leaves the pairs of an existing one
    // alone, unlike a repeated header in parsed text.
    sections_[section];
    current_ = section;
    hasCurrent_ = true;
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    for (const auto& entry : sections_)
        names.push_back(entry.first);
    return names;
}

std::vector<std::string> IniFile::keyNames(const std::string& section) const {
    std::vector<std::string> names;
    // find does not create the section, so asking for an unknown one gives an empty list and
    // changes nothing.
    auto s = sections_.find(section);
    if (s != sections_.end())
        for (const auto& entry : s->second)
            names.push_back(entry.first);
    return names;
}

void IniFile::clear() {
    readError_ = 0;
    sections_.clear();
    current_.clear();
    hasCurrent_ = false;
    loaded_ = false;
}

}  // namespace Zu
