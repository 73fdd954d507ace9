/*
 * Decides which events the list shows and supplies the texts and values of the four filter
 * drop-downs. A drop-down hands over only an entry index, which liveFilterAt, logCategoryAt and
 * channelAt turn into a filter value. FilterChoices keeps the known servers with their channel
 * counts, from which the Server and Channel entries are built on request.
 */
#include "events/EventFilter.h"

#include <algorithm>

namespace events {

bool EventFilter::passes(const EventRecord& record, int eventChannel) const {
    if (!server.empty() && record.serverName != server) return false;
    // A nonzero class marks a log entry, which the Log filter decides alone once the server
    // matches; Channel and Live below see only records of class 0.
    if (record.klass != 0) return logRecordInCategory(record, log);
    if (channel == kNoChannel) return false;
    if (channel != kAllChannels && eventChannel != channel) return false;
    switch (live) {
        case LiveFilter::All:
            return true;
        case LiveFilter::AlarmIn:
            // Each case tests its own bit: code 3 passes both AlarmIn and Motion, code 0 passes
            // only All.
            return (record.code & 0x0002) != 0;
        case LiveFilter::Motion:
            return (record.code & 0x0001) != 0;
        case LiveFilter::None:
            return false;
    }
    return false;
}

const std::vector<std::string>& liveFilterEntries() {
    static const std::vector<std::string> entries = {"All", "AlarmIn", "Motion", "None"};
    return entries;
}

const std::vector<std::string>& logFilterEntries() {
    static const std::vector<std::string> entries = {"All",     "System",  "Setup",  "Search",
                                                     "Network", "Service", "Backup", "Event",
                                                     "Error",   "Connection", "None"};
    return entries;
}

// The order must match liveFilterEntries(), since the index is the entry's position there; -1, a
// drop-down without a selection, gives All.
LiveFilter liveFilterAt(int index) {
    static const LiveFilter values[] = {LiveFilter::All, LiveFilter::AlarmIn, LiveFilter::Motion,
                                        LiveFilter::None};
    return index >= 0 && index < 4 ? values[index] : LiveFilter::All;
}

LogCategory logCategoryAt(int index) {
    static const LogCategory values[] = {
        LogCategory::All,     LogCategory::System,  LogCategory::Setup,  LogCategory::Search,
        LogCategory::Network, LogCategory::Service, LogCategory::Backup, LogCategory::Event,
        LogCategory::Error,   LogCategory::Connection, LogCategory::None};
    return index >= 0 && index < 11 ? values[index] : LogCategory::All;
}

bool FilterChoices::serverAdded(const std::string& name, int channelCount) {
    channelCount = std::max(channelCount, 0);
    for (auto& entry : servers_)
        if (entry.first == name) {
            entry.second = channelCount;
            return false;
        }
    servers_.emplace_back(name, channelCount);
    return true;
}

bool FilterChoices::serverRemoved(const std::string& name) {
    for (auto it = servers_.begin(); it != servers_.end(); ++it)
        if (it->first == name) {
            servers_.erase(it);
            return true;
        }
    return false;
}

std::vector<std::string> FilterChoices::serverEntries() const {
    std::vector<std::string> entries = {"All"};
    for (const auto& entry : servers_)
        entries.push_back(entry.first);
    return entries;
}

int FilterChoices::channelCount(const std::string& server) const {
    int count = 0;
    for (const auto& entry : servers_) {
        if (!server.empty() && entry.first == server) return entry.second;
        count = std::max(count, entry.second);
    }
    // With servers of 4 and 16 channels, "All" gives 16; a name that is not in the list gives 0.
    return server.empty() ? count : 0;
}

std::vector<std::string> FilterChoices::channelEntries(const std::string& server) const {
    std::vector<std::string> entries = {"All"};
    if (servers_.empty()) return entries;
    const int count = channelCount(server);
    for (int k = 1; k <= count; ++k)
        entries.push_back(std::to_string(k) + " Channel");
    entries.push_back("None");
    return entries;
}

int FilterChoices::channelAt(int index, int count) {
    if (index <= 0) return EventFilter::kAllChannels;
    // For 4 channels, index 4 is channel 4, and index 5 or anything above it is "None".
    if (index <= count) return index;
    return EventFilter::kNoChannel;
}

int FilterChoices::channelIndex(int channel, int count) {
    // "None" moves with the count: index 5 for 4 channels, 17 for 16.
    if (channel == EventFilter::kNoChannel) return count + 1;
    if (channel >= 1 && channel <= count) return channel;
    return 0;
}

}  // namespace events
