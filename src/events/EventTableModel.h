#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <vector>

#include "events/EventList.h"

namespace events {

// The event list's rows for a view: columns "Source", "Date/Time" and "Event",
// the icon in the first. It owns the list and tells its views what each batch
// did (rows removed at the top, rows appended at the bottom), so a flood moves
// rows without resetting the view and a selection stays where it is.
//
// The user-interface thread only.
class EventTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { kSource, kDateTime, kEvent, kColumns };

    explicit EventTableModel(QObject* parent = nullptr);

    const EventList& list() const { return list_; }

    // Adds a batch taken from the queue (emptied).
    EventList::Change addBatch(std::vector<QueuedEvent>& batch);
    void setFilter(const EventFilter& filter);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    EventList list_;
    std::array<QIcon, 5> icons_;
    // The rows the views know of. While rows are being removed from the top,
    // the list has already lost the first `removing_` of them.
    int viewRows_ = 0;
    int removing_ = 0;
};

}  // namespace events
