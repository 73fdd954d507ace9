#pragma once

#include <string>
#include <utility>
#include <vector>

#include "events/EventText.h"

namespace events {

// The "Live" filter.
enum class LiveFilter { All, AlarmIn, Motion, None };

// The four filters of the event list. An event passes when every filter that
// applies to it passes: Server to all rows, Channel and Live to camera events,
// Log to log entries.
struct EventFilter {
    static constexpr int kAllChannels = 0;
    static constexpr int kNoChannel = -1;

    std::string server;          // empty: "All"
    int channel = kAllChannels;  // kAllChannels, kNoChannel, or k for "k Channel"
    LiveFilter live = LiveFilter::All;
    LogCategory log = LogCategory::All;

    // `channel` is the event's channel number (EventRow::channel).
    bool passes(const EventRecord& record, int channel) const;
    bool operator==(const EventFilter&) const = default;
};

// Entries of the "Live" and "Log" drop-downs and what each entry selects.
const std::vector<std::string>& liveFilterEntries();  // "All", "AlarmIn", "Motion", "None"
const std::vector<std::string>& logFilterEntries();   // "All", "System", ..., "Error", "Connection", "None"
LiveFilter liveFilterAt(int index);                   // All for an index outside the list
LogCategory logCategoryAt(int index);

// The servers of the "Server" drop-down with their channel counts, and the
// entries of the "Channel" drop-down that follow from them.
class FilterChoices {
  public:
    // A recorder's name and camera count (from its configuration, or when the
    // pane is first shown). A known name keeps its place and takes the new
    // count. True when the name was new.
    bool serverAdded(const std::string& name, int channelCount);
    // True when the name was there.
    bool serverRemoved(const std::string& name);

    // "All", then the names in the order they were added.
    std::vector<std::string> serverEntries() const;
    const std::vector<std::pair<std::string, int>>& servers() const { return servers_; }

    // The channel count behind the Channel drop-down for the chosen server
    // (empty: "All", the largest count of any server, so that every channel
    // can be picked); 0 when no server is known.
    int channelCount(const std::string& server) const;
    // "All", "1 Channel" .. "N Channel", "None" for that count; only "All"
    // when no server is known.
    std::vector<std::string> channelEntries(const std::string& server) const;
    // The filter value of Channel entry `index` for `count` channels: 0 "All",
    // 1..count the channel, count + 1 "None".
    static int channelAt(int index, int count);
    // The entry index that shows `channel` (kAllChannels when it is beyond
    // `count`).
    static int channelIndex(int channel, int count);

  private:
    std::vector<std::pair<std::string, int>> servers_;
};

}  // namespace events
