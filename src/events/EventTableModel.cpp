#include "events/EventTableModel.h"

#include "events/EventIcons.h"

namespace events {

EventTableModel::EventTableModel(QObject* parent)
    : QAbstractTableModel(parent), icons_(eventIcons()) {}

EventList::Change EventTableModel::addBatch(std::vector<QueuedEvent>& batch) {
    const EventList::Change change = list_.add(batch);
    if (change.removedRows > 0) {
        removing_ = int(change.removedRows);
        beginRemoveRows({}, 0, removing_ - 1);
        viewRows_ -= removing_;
        removing_ = 0;
        endRemoveRows();
    }
    if (change.appendedRows > 0) {
        beginInsertRows({}, viewRows_, viewRows_ + int(change.appendedRows) - 1);
        viewRows_ += int(change.appendedRows);
        endInsertRows();
    }
    return change;
}

void EventTableModel::setFilter(const EventFilter& filter) {
    beginResetModel();
    list_.setFilter(filter);
    viewRows_ = int(list_.rowCount());
    endResetModel();
}

void EventTableModel::clear() {
    beginResetModel();
    list_.clear();
    viewRows_ = 0;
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
    const long long row = (long long)index.row() - removing_;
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
