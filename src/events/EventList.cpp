/*
 * Turns queued notices into stored records with ready-made rows and keeps the filtered view of
 * them. A batch passes the duplicate check, then store(), which appends, pushes out the oldest and
 * tests the filter; add() sums this up as a change at the front and the back. Rows are pointers
 * into the stored events, so both containers must change together.
 */
#include "events/EventList.h"

#include <algorithm>
#include <utility>

namespace events {

const std::string& EventList::dateTimeText(uint32_t time) {
    if (!hasLastText_ || time != lastTime_) {
        lastText_ = formatDateTime(time);
        lastTime_ = time;
        hasLastText_ = true;
    }
    return lastText_;
}

void EventList::store(EventRecord&& record, size_t* removedRows) {
    Stored s;
    // The row is made first, as the next line moves the record's contents away.
    s.row = makeRow(record, false, dateTimeText(record.time));
    s.record = std::move(record);
    stored_.push_back(std::move(s));
    const Stored* added = &stored_.back();
    if (stored_.size() > kCapacity) {
        // Rows are in stored order, so the oldest event can only be the front row. Its pointer
        // must go before the event does, or it would dangle.
        if (!rows_.empty() && rows_.front() == &stored_.front()) {
            rows_.pop_front();
            ++*removedRows;
        }
        stored_.pop_front();
        ++totalPushedOut_;
    }
    ++totalAdded_;
    if (filter_.passes(added->record, added->row.channel)) rows_.push_back(added);
}

EventList::Change EventList::add(std::vector<QueuedEvent>& batch) {
    Change change;
    const size_t rowsBefore = rows_.size();
    size_t removed = 0;
    for (QueuedEvent& event : batch) {
        if (duplicates_.isDuplicate(event)) {
            ++change.duplicates;
            continue;
        }
        store(std::move(event.record), &removed);
        ++change.added;
    }
    batch.clear();
    // Rows leave only at the front: those of the old rows go first, then
    // any appended in this batch.
    change.removedRows = std::min(removed, rowsBefore);
    // With 1000 rows shown and 3 new events that pass and push out 3 rows, this is 1000 - (1000 -
    // 3) = 3.
    change.appendedRows = rows_.size() - (rowsBefore - change.removedRows);
    totalDuplicates_ += change.duplicates;
    return change;
}

EventList::Change EventList::add(const EventRecord& record) {
    std::vector<QueuedEvent> batch(1);
    batch[0].record = record;
    batch[0].arrived = std::chrono::steady_clock::now();
    return add(batch);
}

void EventList::clear() {
    rows_.clear();
    stored_.clear();
    duplicates_.clear();
}

void EventList::setFilter(const EventFilter& filter) {
    filter_ = filter;
    rows_.clear();
    for (Stored& s : stored_) {
        // After a rebuild an event with neither bit shows the icon of its own.
        if (s.record.klass == 0 && (s.record.code & 0x0003) == 0) s.row.icon = kIconNoneRebuilt;
        if (filter_.passes(s.record, s.row.channel)) rows_.push_back(&s);
    }
}

std::vector<EventRow> EventList::rows() const {
    std::vector<EventRow> out;
    out.reserve(rows_.size());
    for (const Stored* s : rows_)
        out.push_back(s->row);
    return out;
}

}  // namespace events
