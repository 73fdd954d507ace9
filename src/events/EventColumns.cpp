#include "events/EventColumns.h"

#include <algorithm>

namespace events {

EventColumnWidths fitEventColumns(int viewWidth, int sourceWanted, int dateTimeWanted,
                                  int sourceMinimum, int messageMinimum) {
    EventColumnWidths w;
    w.dateTime = std::max(dateTimeWanted, 0);
    const int room = viewWidth - w.dateTime - messageMinimum;
    int source = std::min(sourceWanted, std::max(room, 0));
    source = std::min(source, viewWidth / 2);
    w.source = std::max(source, sourceMinimum);
    return w;
}

}  // namespace events
