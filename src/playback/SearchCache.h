#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace playback {

// What one server's search replies left behind, so that the search pane can
// be rebuilt when the user goes back to that server's search view: the month
// marks of the last calendar reply and the minute maps of the last minute-map
// replies, each with the date it belongs to. Guarded by its owner (the
// user-interface thread, which the replies reach as queued calls).
class SearchCache {
  public:
    static constexpr int kChannels = 16;
    static constexpr size_t kMapSize = 17280;  // 1440 records of 12 bytes

    void storeMonth(int year, int month, const uint8_t marks[31]);
    // Channel 1..16 (others are ignored); `size` bytes of records, the rest
    // of the 17 280 zero. Maps of another date than the last stored are
    // dropped first.
    void storeMinuteMap(int channel1Based, int year, int month, int day, const uint8_t* records,
                        size_t size);

    bool hasMonth() const { return monthYear_ != 0; }
    int monthYear() const { return monthYear_; }
    int monthMonth() const { return monthMonth_; }
    const std::array<uint8_t, 31>& monthMarks() const { return marks_; }

    bool hasMaps() const { return mapYear_ != 0; }
    int mapYear() const { return mapYear_; }
    int mapMonth() const { return mapMonth_; }
    int mapDay() const { return mapDay_; }
    // The stored map of channel 0..15; empty when none.
    const std::vector<uint8_t>& minuteMap(int channel) const;

  private:
    int monthYear_ = 0, monthMonth_ = 0;
    std::array<uint8_t, 31> marks_{};
    int mapYear_ = 0, mapMonth_ = 0, mapDay_ = 0;
    std::array<std::vector<uint8_t>, kChannels> maps_;
};

}  // namespace playback
