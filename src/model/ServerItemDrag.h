#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace model {

// What a drag from the server tree carries: the item's entry id, kind and
// index (0-based channel or alarm number; -1 for servers and groups) as the
// text "ENTRY KIND INDEX" under `kMime`. The server tree writes it; live
// views and map views read it, and take nothing from a text they cannot read.
struct ServerItemDrag {
    static constexpr const char* kMime = "application/x-veyra-server-item";
    // The kinds of the server tree's items.
    enum Kind : int { kServer = 1, kCameraGroup, kAlarmInGroup, kAlarmOutGroup, kCamera, kAlarmIn, kAlarmOut };

    int entryId = -1;
    Kind kind = kServer;
    int index = 0;

    std::string encode() const;
    static std::optional<ServerItemDrag> decode(std::string_view text);
};

}  // namespace model
