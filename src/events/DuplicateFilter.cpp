/*
 * Recognises a notice that arrives a second time over the other connection. Unpaired arrivals are
 * looked up by content in unpaired_, while order_ lists remembered arrivals for expiry; a shared
 * id links the two. Each check first drops what is too old, then pairs or remembers the event.
 */
#include "events/DuplicateFilter.h"

#include <functional>

namespace events {

size_t DuplicateFilter::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string>()(k.server);
    h = h * 31 + std::hash<std::string>()(k.text);
    h = h * 31 + (size_t(k.klass) << 16 | k.code);
    h = h * 31 + k.time;
    return h;
}

void DuplicateFilter::expire(std::chrono::steady_clock::time_point now) {
    // Strictly greater, to agree with the pairing test: an arrival exactly 1000 ms old can still
    // pair, one of 1001 ms is dropped.
    while (!order_.empty() && now - order_.front().at > kWindow) {
        const Entry& oldest = order_.front();
        auto found = unpaired_.find(oldest.key);
        if (found != unpaired_.end()) {
            auto& arrivals = found->second;
            for (auto it = arrivals.begin(); it != arrivals.end(); ++it)
                if (it->id == oldest.id) {
                    arrivals.erase(it);
                    break;
                }
            // Empty lists are removed so that unpaired_ does not keep a key for every past notice.
            if (arrivals.empty()) unpaired_.erase(found);
        }
        order_.pop_front();
    }
}

bool DuplicateFilter::isDuplicate(const QueuedEvent& event) {
    expire(event.arrived);
    Key key{event.record.serverName, event.record.klass, event.record.code, event.record.time,
            event.record.text};
    auto found = unpaired_.find(key);
    if (found != unpaired_.end()) {
        auto& arrivals = found->second;
        for (auto it = arrivals.begin(); it != arrivals.end(); ++it) {
            // Taken as an absolute distance, since an event may carry an earlier arrival time than
            // a remembered one.
            const auto apart =
                event.arrived > it->at ? event.arrived - it->at : it->at - event.arrived;
            if (it->path != event.path && apart <= kWindow) {
                // Its entry in order_ stays and finds nothing when it expires.
                arrivals.erase(it);
                if (arrivals.empty()) unpaired_.erase(found);
                return true;
            }
        }
    }
    const uint64_t id = nextId_++;
    // The key is copied here and moved on the next line; the reverse order would file the arrival
    // under a moved-from key.
    unpaired_[key].push_back({event.path, event.arrived, id});
    order_.push_back({std::move(key), event.arrived, id});
    return false;
}

void DuplicateFilter::clear() {
    unpaired_.clear();
    order_.clear();
}

}  // namespace events
