#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "events/DuplicateFilter.h"
#include "events/EventFilter.h"
#include "events/EventQueue.h"
#include "events/EventText.h"

namespace events {

// The event list without its window: the events added since the last Clear
// (at most kCapacity, oldest first) and the rows, which are the stored events
// that pass the filter, in stored order.
//
// Rows only ever leave at the front (when their event is pushed out) and
// arrive at the back, so each change is "removedRows from the front, then
// appendedRows at the back" and a view can follow it without a reset.
//
// The user-interface thread only.
class EventList {
  public:
    static constexpr size_t kCapacity = 1000;

    struct Change {
        size_t removedRows = 0;   // rows that were shown before and left at the front
        size_t appendedRows = 0;  // rows now at the back that were not shown before
        size_t added = 0;         // events stored
        size_t duplicates = 0;    // notices that repeated one of the other path
    };

    // Adds a batch taken from the queue, oldest first; `batch` is left empty.
    Change add(std::vector<QueuedEvent>& batch);
    // One record (as if it came on the event connection just now).
    Change add(const EventRecord& record);

    // "Clear": no rows, no stored events.
    void clear();

    // Rebuilds the rows for the new filter.
    void setFilter(const EventFilter& filter);
    const EventFilter& filter() const { return filter_; }

    size_t storedCount() const { return stored_.size(); }
    size_t rowCount() const { return rows_.size(); }
    // Row i (0 the oldest); i below rowCount().
    const EventRow& row(size_t i) const { return rows_[i]->row; }
    const EventRecord& rowRecord(size_t i) const { return rows_[i]->record; }
    // The rows' texts in order, as the CSV export writes them.
    std::vector<EventRow> rows() const;

    // Totals since construction.
    uint64_t totalAdded() const { return totalAdded_; }
    uint64_t totalDuplicates() const { return totalDuplicates_; }
    uint64_t totalPushedOut() const { return totalPushedOut_; }

  private:
    struct Stored {
        EventRecord record;
        EventRow row;
    };

    // Stores one record; counts rows that it pushes out or appends.
    void store(EventRecord&& record, size_t* removedRows);
    const std::string& dateTimeText(uint32_t time);

    EventFilter filter_;
    DuplicateFilter duplicates_;
    std::deque<Stored> stored_;
    std::deque<const Stored*> rows_;  // into stored_; a deque keeps them valid at both ends
    uint32_t lastTime_ = 0;
    std::string lastText_;
    bool hasLastText_ = false;
    uint64_t totalAdded_ = 0;
    uint64_t totalDuplicates_ = 0;
    uint64_t totalPushedOut_ = 0;
};

}  // namespace events
