#pragma once

namespace events {

// The widths of the event list's "Source" and "Date/Time" columns in a list
// `viewWidth` pixels wide; "Event", the message, takes the rest.
struct EventColumnWidths {
    int source = 0;
    int dateTime = 0;
};

// `sourceWanted`: the widest server name (or the header) with its margins;
// `dateTimeWanted`: a date-time text with its margins. The date-time column
// always gets what it needs; the source column what it needs as long as the
// message keeps `messageMinimum` pixels, and never less than `sourceMinimum`
// (a narrow list elides long names then) nor more than half the list.
EventColumnWidths fitEventColumns(int viewWidth, int sourceWanted, int dateTimeWanted,
                                  int sourceMinimum = 60, int messageMinimum = 80);

}  // namespace events
