/*
 * Splits the event list's width between its columns: the date-time column is served first, and
 * source and message share what is left.
 */
#include "events/EventColumns.h"

#include <algorithm>

namespace events {

EventColumnWidths fitEventColumns(int viewWidth, int sourceWanted, int dateTimeWanted, int messageWanted,
                                  int sourceMinimum) {
    EventColumnWidths w;
    w.dateTime = std::max(dateTimeWanted, 0);
    const int room = std::max(viewWidth - w.dateTime, 0);
    sourceWanted = std::max(sourceWanted, 1);
    messageWanted = std::max(messageWanted, 1);
    int source = sourceWanted;
    // With 270 pixels of room and 100 and 200 wanted, the source gets 270 * 100 / 300 = 90.
    if (sourceWanted + messageWanted > room)
        source = int(static_cast<long long>(room) * sourceWanted / (sourceWanted + messageWanted));
    w.source = std::max(source, sourceMinimum);
    return w;
}

}  // namespace events
