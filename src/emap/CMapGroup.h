#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emap/CMapInfo.h"

class MapServers;

// An ordered list of maps, kept in one group file (an INI file of the form
// below) that the user chooses:
//
//   [Map+k]       mapname, mappath, mapno          k = position, from 0
//   [Camera+n]    direction, mapname, servername, number, positionx, positiony, type (1)
//   [AlarmIn+n]   mapname, servername, number, positionx, positiony, type (2)
//   [AlarmOut+n]  mapname, servername, number, positionx, positiony, type (3)
//
// n counts from 1 over all maps of the group, one counter per kind. Whether a
// section is a map or an item follows from its number of keys (2 or 3: a map).
//
// User-interface thread.
class CMapGroup {
  public:
    // A picture's width and height, when the file can be read.
    using PictureSizer = std::function<std::optional<std::pair<int, int>>(const std::string& path)>;

    enum class LoadResult {
        kLoaded,
        kNotMapFile,  // no map in it (or not an INI file at all)
        kNoServers,   // there is no server entry: nothing can be placed
        kUnreadable,  // the file cannot be opened
    };

    CMapGroup() = default;
    CMapGroup(const CMapGroup&) = delete;
    CMapGroup& operator=(const CMapGroup&) = delete;

    int count() const { return static_cast<int>(maps_.size()); }
    // The map at a position, or null.
    CMapInfo* at(int index) const;
    // The position of the map, or -1.
    int indexOf(const CMapInfo* map) const;
    CMapInfo* findByName(const std::string& name) const;
    CMapInfo* append(std::unique_ptr<CMapInfo> map);
    // Deletes the map at a position; false when there is none.
    bool remove(int index);
    void clear() { maps_.clear(); }
    // Exchanges maps and path with another group.
    void swap(CMapGroup& other) noexcept {
        maps_.swap(other.maps_);
        path_.swap(other.path_);
    }

    bool hasFile() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

    // Reads the group file into this group (every map replaced). Items whose
    // server is not configured are skipped; an item's direction, number and
    // position are checked: an unknown direction becomes 0, a number beyond
    // its server's cameras or alarms drops the item, a position outside the
    // picture (`sizer`, may be empty) is clamped into it. The maps are then
    // sorted by number (stably). The group's path becomes `path` in any case.
    // A section that names no map ("mapname") is skipped; a file larger than
    // kMaxBytes is not read (kUnreadable, loadError() says why). Temporary
    // files a cut-short save left beside it are removed first.
    LoadResult load(const std::string& path, const MapServers& servers,
                    const PictureSizer& sizer = {});
    // Why the last load was kUnreadable ("it is too large", ...).
    const std::string& loadError() const { return loadError_; }
    // Far more than 90 maps of hundreds of items take.
    static constexpr uint64_t kMaxBytes = 16 * 1024 * 1024;
    // Writes the group, renumbering the maps by position, whole and
    // atomically: when it fails the old file stays and the result is false.
    // An empty path means the group's own; on success a new path becomes the
    // group's. Never written through a symbolic link; *why says why a save
    // failed.
    bool save(const std::string& path, const MapServers& servers, std::string* why = nullptr);
    // The file's text as `save` writes it.
    std::string toText(const MapServers& servers) const;

    // Takes the map at `from` out and puts it before the map that was at
    // `dropIndex` (`count()` for the end). Dropping a map on itself or just
    // after itself changes nothing (false).
    bool moveMap(int from, int dropIndex);

    // Removes every item of the server entry from every map; how many went.
    int removeEntry(int entryId);

  private:
    std::vector<std::unique_ptr<CMapInfo>> maps_;
    std::string path_;
    std::string loadError_;
};
