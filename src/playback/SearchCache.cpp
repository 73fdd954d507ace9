/*
 * Keeps its own copies of one month's marks and one day's minute maps, replacing them as newer
 * replies are stored.
 */
#include "playback/SearchCache.h"

#include <algorithm>

namespace playback {

void SearchCache::storeMonth(int year, int month, const uint8_t marks[31]) {
    monthYear_ = year;
    monthMonth_ = month;
    std::copy(marks, marks + 31, marks_.begin());
}

void SearchCache::storeMinuteMap(int channel1Based, int year, int month, int day,
                                 const uint8_t* records, size_t size) {
    if (channel1Based < 1 || channel1Based > kChannels) return;
    // The channels share one date, so the first map of another day empties them all; otherwise
    // minuteMap would mix days.
    if (year != mapYear_ || month != mapMonth_ || day != mapDay_) {
        for (auto& m : maps_)
            m.clear();
        mapYear_ = year;
        mapMonth_ = month;
        mapDay_ = day;
    }
    std::vector<uint8_t>& map = maps_[size_t(channel1Based - 1)];
    // Zeroing first makes the tail of a short reply read as records without data.
    map.assign(kMapSize, 0);
    std::copy_n(records, std::min(size, kMapSize), map.begin());
}

const std::vector<uint8_t>& SearchCache::minuteMap(int channel) const {
    // Static, because the returned reference must outlive the call.
    static const std::vector<uint8_t> kNone;
    return channel >= 0 && channel < kChannels ? maps_[size_t(channel)] : kNone;
}

}  // namespace playback
