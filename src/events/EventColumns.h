#pragma once

namespace events {

// The widths of the event list's "Source" and "Date/Time" columns in a list
// `viewWidth` pixels wide; "Event", the message, takes the rest.
struct EventColumnWidths {
    int source = 0;
    int dateTime = 0;
};

// `sourceWanted`: the widest server name (or the header) with the row's icon
// and margins; `dateTimeWanted`: a date-time text with its margins;
// `messageWanted`: the longest event text with its margins. The date-time
// column always gets what it needs. When source and message both fit, the
// source gets what it wants and the message the rest; when they do not, the
// room is shared in the proportion of what they want (both are shortened
// alike), the source never below `sourceMinimum`.
EventColumnWidths fitEventColumns(int viewWidth, int sourceWanted, int dateTimeWanted, int messageWanted,
                                  int sourceMinimum = 60);

}  // namespace events
