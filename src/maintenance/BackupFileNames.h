#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The names of backup files: "NAME-%04d-%08d.dat" and ".idx" (file ids 1 and 2)
// in the chosen folder, and the "[YYYY-MM-DD_hh-mm-ss]_" prefix that an older
// file of the same name is given before a new one is written.
namespace maintenance {

// The server name as it goes into file names: without "/", ".." and control
// characters, so that a recorder's or user's name cannot lead out of the
// chosen folder or hide in it.
std::string backupNamePart(const std::string& serverName);

// "NAME-%04d-%08d.EXT" with the name part of the server name.
std::string backupFileName(const std::string& serverName, uint32_t id1, uint32_t id2,
                           const std::string& extension);

// "[YYYY-MM-DD_hh-mm-ss]_" of the local time `now`.
std::string backupDatePrefix(time_t now);

// "STEM_N.EXT" for a file name "STEM.EXT" (N from 2): a name not yet taken.
std::string uniqueVariant(const std::string& fileName, int n);

// "YYYY-MM-DD hh:mm:ss" of a recorder time (seconds since 1970) in local time.
std::string backupTimeText(uint32_t seconds);

}  // namespace maintenance
