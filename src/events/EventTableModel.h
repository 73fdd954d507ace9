#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <vector>

#include "events/EventList.h"

namespace events {

// The event list's rows for a view: columns "Source", "Date/Time" and "Event",
// the icon in the first. It owns the list. Batches go into the list at once;
// the views learn of them when publish() is called (rows removed at the top,
// rows appended at the bottom), so that a flood moves rows without resetting
// the view, a selection stays where it is, and the views repaint only as often
// as the owner publishes.
//
// The user-interface thread only.
class EventTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { kSource, kDateTime, kEvent, kColumns };

    explicit EventTableModel(QObject* parent = nullptr);

    const EventList& list() const { return list_; }

    // Adds a batch taken from the queue (emptied) to the list; the views keep
    // showing the rows they know until publish().
    EventList::Change addBatch(std::vector<QueuedEvent>& batch);
    // Tells the views what the batches since the last publish did.
    void publish();
    bool hasUnpublished() const;
    void setFilter(const EventFilter& filter);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    EventList list_;
    std::array<QIcon, 5> icons_;
    // The rows the views know of, and how many rows have left the top of the
    // list since they last learnt of a change: the first min(removed_,
    // viewRows_) of their rows are gone from the list.
    int viewRows_ = 0;
    size_t removed_ = 0;
    bool appended_ = false;
};

}  // namespace events
