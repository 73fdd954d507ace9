/*
 * Presents the event list to Qt views as a table that may lag behind the list. addBatch() changes
 * the list at once and only notes what happened; publish() turns those notes into at most one row
 * removal and one row insertion. Until then data() shifts the views' rows by the pending removals,
 * so both must treat removed_ alike. setFilter() and clear() bypass this path and reset the views.
 */
#include "events/EventTableModel.h"

#include <algorithm>

#include "events/EventIcons.h"

namespace events {

EventTableModel::EventTableModel(QObject* parent)
    : QAbstractTableModel(parent), icons_(eventIcons()) {}

EventList::Change EventTableModel::addBatch(std::vector<QueuedEvent>& batch) {
    const EventList::Change change = list_.add(batch);
    // Rows leave only at the top: the first of them are the views' rows.
    removed_ += change.removedRows;
    appended_ = appended_ || change.appendedRows > 0;
    return change;
}

bool EventTableModel::hasUnpublished() const {
    return removed_ > 0 || appended_;
}

void EventTableModel::publish() {
    // Views can lose only rows they know. With 100 known rows, 30 removed and 110 now in the list,
    // rows 0 to 29 go, 70 stay, and rows 70 to 109 are inserted below.
    const int gone = int(std::min(removed_, size_t(viewRows_)));
    if (gone > 0) {
        beginRemoveRows({}, 0, gone - 1);
        viewRows_ -= gone;
        // Cleared before endRemoveRows(), whose listeners may call data(): a leftover count would
        // shift the remaining rows a second time.
        removed_ = 0;
        endRemoveRows();
    }
    removed_ = 0;
    appended_ = false;
    const int added = int(list_.rowCount()) - viewRows_;
    if (added > 0) {
        beginInsertRows({}, viewRows_, viewRows_ + added - 1);
        viewRows_ += added;
        endInsertRows();
    }
}

void EventTableModel::setFilter(const EventFilter& filter) {
    beginResetModel();
    list_.setFilter(filter);
    viewRows_ = int(list_.rowCount());
    removed_ = 0;
    appended_ = false;
    endResetModel();
}

void EventTableModel::clear() {
    beginResetModel();
    list_.clear();
    viewRows_ = 0;
    removed_ = 0;
    appended_ = false;
    endResetModel();
}

int EventTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : viewRows_;
}

int EventTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Signed arithmetic lets a row already gone come out negative: with 30 pending removals, view
    // row 30 reads list row 0, and row 29 gives -1 and so an empty value.
    const long long row = (long long)index.row() - (long long)std::min(removed_, size_t(viewRows_));
    if (row < 0 || row >= (long long)list_.rowCount()) return {};
    const EventRow& r = list_.row(size_t(row));
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case kSource:
                return QString::fromStdString(singleLine(r.source));
            case kDateTime:
                return QString::fromStdString(r.dateTime);
            case kEvent:
                return QString::fromStdString(singleLine(r.message));
        }
    }
    if (role == Qt::DecorationRole && index.column() == kSource && r.icon >= 0 &&
        r.icon < int(icons_.size()))
        return icons_[size_t(r.icon)];
    return {};
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kSource:
            return QStringLiteral("Source");
        case kDateTime:
            return QStringLiteral("Date/Time");
        case kEvent:
            return QStringLiteral("Event");
    }
    return {};
}

}  // namespace events
