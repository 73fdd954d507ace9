#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace model {

// One configured recorder as serverList.ini keeps it.
struct ServerRecord {
    std::string name;
    std::string host;
    int port = 5000;
    std::string userName;
    std::string password;  // clear text in memory; enciphered in the file
    bool autoConnect = false;
    // The file's password text when it cannot be deciphered (damaged, or
    // written under another key): the password is then empty, so the login
    // fails with the recorder's "Invalid Password", and a save writes this
    // text back as it stands until a new password is set.
    std::string unreadablePassword = {};

    bool operator==(const ServerRecord&) const = default;
};

// serverList.ini in the working directory: one section per server named after
// it, keys "auto_connect" ("Yes"/"No"), "ip", "password" (enciphered, upper-case
// hexadecimal), "port", "username". Sections come back in ascending name order;
// two entries with the same name share one section. A UTF-8 byte-order mark at
// the start of the file is accepted.
//
// Nothing the user keeps in the file is lost by a load and a save: a file that
// cannot be read is never written over, and entries that cannot be taken as
// servers stay in the file as they stand.
namespace ServerRegistry {

constexpr const char* kFileName = "serverList.ini";
// Far more than any list holds (an entry takes some 150 bytes): a larger file
// is refused unread.
constexpr uint64_t kMaxBytes = 4 * 1024 * 1024;

// An entry of the file that is not in the loaded list, and why.
struct SkippedEntry {
    std::string name;
    std::string reason;  // "no address", "no user name", ...

    bool operator==(const SkippedEntry&) const = default;
};

// What `load` found besides the servers.
struct LoadReport {
    // False when the file exists but cannot be read (no permission, not a
    // file, text that is not sections of "key = value" lines); `error` says
    // why ("Cannot read 'serverList.ini': Permission denied"). `save` refuses
    // to write over such a file.
    bool readable = true;
    std::string error;
    // Entries the list leaves out: no address or user name, a port outside
    // 1..65535, a name or address that would not be stored back as it is.
    // `save` keeps them in the file. (A password that cannot be deciphered
    // does not leave its entry out: see ServerRecord::unreadablePassword.)
    std::vector<SkippedEntry> skipped;
};

// The servers of the file, ascending by name. A missing file gives an empty
// list (and a readable report); a file larger than kMaxBytes is not read.
// Temporary files that a cut-short save left beside it are removed first. Pass `report` to learn whether the file could
// be read and which entries were left out.
std::vector<ServerRecord> load(const std::string& path, LoadReport* report = nullptr);

// The left-out entries for a message, one "NAME (reason)" line each: names
// as printable text (control characters and bytes that are not UTF-8 as
// \xNN, at most 40 characters), at most `maxEntries` lines and then "... and
// N more", so that a file of junk shows a short, readable box.
std::string skippedText(const std::vector<SkippedEntry>& skipped, size_t maxEntries = 10);

// Rewrites the file from the list, whole and atomically, with mode 0600 (it
// holds enciphered passwords). Entries of the present file that cannot be
// taken as servers (see LoadReport::skipped) and are not named in the list are
// written back as they stand. False, with the old file kept and the reason in
// *error, when a record cannot be stored (see `validate`), the present file
// cannot be read, or the write fails ("Failed to save serverList.ini: it is a
// symbolic link (it is left as it is)": a link is never written through).
bool save(const std::string& path, const std::vector<ServerRecord>& servers,
          std::string* error = nullptr);

// Empty when the record can be stored and read back as it is; else the reason
// ("Server name is empty.", ...). Names, hosts and user names must not hold
// control characters (a line break would add lines to the file) or blanks at
// their ends (the file trims them).
std::string validate(const ServerRecord& record);

}  // namespace ServerRegistry
}  // namespace model
