/*
 * Reads and writes the layout file of a view through an INI parser. Reading is lenient about
 * single pane entries, which are skipped when malformed, but stops with a message when the file,
 * its first section or the keys in it are missing. Writing checks the names and pane numbers while
 * it builds the content in memory, so a refused layout never touches the file on disk.
 */
#include "display/ViewLayoutFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "foundation/IniFile.h"

namespace ViewLayoutFile {

namespace {

// Pane numbers run from 0 to 97.
constexpr int kPanes = 98;

std::vector<std::string> splitBlanks(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    std::string item;
    while (in >> item) items.push_back(item);
    return items;
}

bool parseChannel(const std::string& text, int* channel) {
    // At most three digits keep the value at 999 or below, so it cannot overflow. "07" gives 7,
    // "16" and "-1" are refused, and *channel is left alone on failure.
    if (text.empty() || text.size() > 3) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 15) return false;
    *channel = value;
    return true;
}

bool hasLineBreak(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == '\n' || c == '\r'; });
}

}  // namespace

std::string sectionName(const std::string& path) {
    std::string name = path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place is kept as part of the name: "/a/.ini" gives ".ini", while
    // "/a/hall.v2.ini" loses only the last part and gives "hall.v2".
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

ReadResult read(const std::string& path) {
    ReadResult result;
    Zu::IniFile ini;
    if (!path.empty()) Zu::SafeFile::removeStaleTemporaries(path);
    if (path.empty() || ini.read(path, kMaxBytes) != 0) {
        const int error = ini.readError();
        result.error = "Failed to open '" + path + "'";
        if (error == EBADMSG)
            result.error += " (a key comes before the first [section])";
        else if (error != 0)
            result.error += " (" + Zu::SafeFile::errorText(error) + ")";
        result.error += "\n";
        return result;
    }
    const std::vector<std::string> sections = ini.sectionNames();
    if (sections.empty()) {
        result.error = "Invalid file format(no layout name)";
        return result;
    }
    // Only the first section counts, whatever its name; it need not match the file name, so a
    // renamed file still loads.
    const std::string& section = sections.front();
    if (section.empty()) {
        result.error = "Empty layout name";
        return result;
    }
    if (ini.keyNames(section).empty()) {
        result.error = "Invalid file format(no pane list)";
        return result;
    }
    result.content.layout = ini.getInt(section, "layout", 0);
    // Out-of-range values are pulled to the nearest pane: 120 becomes 97 and -3 becomes 0.
    result.content.firstPane = std::clamp(ini.getInt(section, "firstPane", 0), 0, kPanes - 1);
    // This limits the accepted entries, not the pane numbers. With a count of 2 and cameras in
    // panes 0, 5 and 9, panes 0 and 5 are taken. A missing, zero or negative count takes none.
    const int count = std::min(ini.getInt(section, "paneCount", 0), kPanes);
    int taken = 0;
    for (int pane = 0; pane < kPanes && taken < count; ++pane) {
        const std::string value = ini.getString(section, "pane" + std::to_string(pane), "");
        if (value.empty() || value.find(' ') == std::string::npos) continue;
        std::vector<std::string> items = splitBlanks(value);
        if (items.size() < 2) continue;
        int channel = 0;
        if (!parseChannel(items.back(), &channel)) continue;
        // The last item is the channel and the rest is the name, so names may contain blanks:
        // "Front Door 3" gives server "Front Door" and channel 3. The parts are joined again with
        // single blanks.
        items.pop_back();
        std::string server;
        for (const std::string& item : items) server += (server.empty() ? "" : " ") + item;
        ++taken;
        result.content.panes.push_back({pane, server, channel});
    }
    return result;
}

bool write(const std::string& path, const Content& content, std::string* why) {
    Zu::IniFile ini;
    const std::string section = sectionName(path);
    auto refuse = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    // A line break in the section name or a server name would split the line and corrupt the
    // file's structure, so both are checked before anything is saved.
    if (section.empty() || hasLineBreak(section)) return refuse("the file name cannot be a layout name");
    ini.setInt(section, "layout", content.layout);
    // A first pane of 0 is left out, which reads back the same because read defaults to 0.
    if (content.firstPane > 0 && content.firstPane < kPanes) ini.setInt(section, "firstPane", content.firstPane);
    ini.setInt(section, "paneCount", static_cast<int>(content.panes.size()));
    for (const Assignment& a : content.panes) {
        if (hasLineBreak(a.server) || a.pane < 0 || a.pane >= kPanes)
            return refuse("a server name holds a line break");
        ini.setString(section, "pane" + std::to_string(a.pane),
                      a.server + " " + std::to_string(a.channel));
    }
    if (ini.write(path) == 0) return true;
    // errno must be read directly after the failed write, before another call can change it.
    if (why) *why = Zu::SafeFile::errorText(errno);
    return false;
}

}  // namespace ViewLayoutFile
