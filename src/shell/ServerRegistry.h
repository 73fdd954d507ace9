#pragma once

#include <string>
#include <vector>

namespace shell {

// One configured recorder as serverList.ini keeps it.
struct ServerRecord {
    std::string name;
    std::string host;
    int port = 5000;
    std::string userName;
    std::string password;  // clear text in memory; enciphered in the file
    bool autoConnect = false;

    bool operator==(const ServerRecord&) const = default;
};

// serverList.ini in the working directory: one section per server named after
// it, keys "auto_connect" ("Yes"/"No"), "ip", "password" (enciphered, upper-case
// hexadecimal), "port", "username". Sections come back in ascending name order;
// two entries with the same name share one section.
namespace ServerRegistry {

constexpr const char* kFileName = "serverList.ini";

// The servers of the file, ascending by name. A missing file gives an empty
// list. Sections without a host or user name, or whose port is not 1..65535,
// are dropped.
std::vector<ServerRecord> load(const std::string& path);

// Rewrites the file from the list, whole and atomically, with mode 0600 (it
// holds enciphered passwords). False, with the old file kept, when a record
// cannot be stored (see `validate`) or the write fails.
bool save(const std::string& path, const std::vector<ServerRecord>& servers);

// Empty when the record can be stored and read back as it is; else the reason
// ("Server name is empty.", ...). Names, hosts and user names must not hold
// control characters (a line break would add lines to the file) or blanks at
// their ends (the file trims them).
std::string validate(const ServerRecord& record);

}  // namespace ServerRegistry
}  // namespace shell
