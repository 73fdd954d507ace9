#pragma once

#include <string>

// What the map group file needs to know of the configured servers: items name
// their server by name in the file and by entry id in memory.
class MapServers {
  public:
    // How many cameras, alarm inputs and alarm outputs a server has: what the
    // recorder described, or the entry's capacity while that is not known.
    struct Limits {
        int cameras = 64;
        int alarmInputs = 64;
        int alarmOutputs = 64;
    };

    virtual ~MapServers() = default;

    // There is no server entry at all.
    virtual bool empty() const = 0;
    // The id of the entry named exactly `name`, or -1.
    virtual int idOf(const std::string& name) const = 0;
    // The entry's name; empty when there is no such entry.
    virtual std::string nameOf(int entryId) const = 0;
    virtual Limits limits(int entryId) const = 0;
};
