/*
 * Builds the names of backup files and the time texts as plain strings, without looking at the
 * disk; callers test or claim a name themselves.
 */
#include "maintenance/BackupFileNames.h"

#include <cstdio>

namespace maintenance {

std::string backupNamePart(const std::string& serverName) {
    std::string out;
    out.reserve(serverName.size());
    for (char c : serverName) {
        // char may be signed; as unsigned, the bytes of UTF-8 letters are above 0x7F and are kept
        // instead of looking like control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F) continue;
        out += c;
    }
    // Removing one ".." may join two dots into a new one.
    for (size_t at; (at = out.find("..")) != std::string::npos;)
        out.erase(at, 2);
    return out;
}

std::string backupFileName(const std::string& serverName, uint32_t id1, uint32_t id2,
                           const std::string& extension) {
    char ids[40];
    // The widths are minimums: ids 7 and 12 give "-0007-00000012.". Two ids of ten digits need 24
    // bytes with the terminator, so 40 are enough.
    snprintf(ids, sizeof ids, "-%04u-%08u.", id1, id2);
    return backupNamePart(serverName) + ids + extension;
}

std::string backupDatePrefix(time_t now) {
    struct tm t {};
    localtime_r(&now, &t);
    char text[64];
    snprintf(text, sizeof text, "[%04d-%02d-%02d_%02d-%02d-%02d]_", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string uniqueVariant(const std::string& fileName, int n) {
    // The number goes before the last dot, so "A.dat" with 2 becomes "A_2.dat"; a name without a
    // dot gets it at the end.
    const size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    return stem + "_" + std::to_string(n) + extension;
}

std::string backupTimeText(uint32_t seconds) {
    const time_t value = time_t(seconds);
    struct tm t {};
    localtime_r(&value, &t);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace maintenance
