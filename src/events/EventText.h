#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace events {

// One event notice as the connections hand it in.
struct EventRecord {
    std::string serverName;
    uint16_t klass = 0;  // 0: a camera event; any other value: a log entry
    uint16_t code = 0;   // event bits (0x0001 motion, 0x0002 alarm input) or the log code
    uint32_t time = 0;   // seconds since 1970, shown in local time
    uint32_t value = 0;  // kept, not shown
    std::string text;    // events: the channel number in decimal; log entries: the message
    // The client's own entry (the connection to the recorder lost, restored):
    // a log entry of the "Connection" category, whatever its code.
    bool fromClient = false;
};

// The client's own log entry `text` ("Connection lost", "Connection
// restored") for the server, at `time`.
EventRecord clientRecord(const std::string& serverName, uint32_t time, const std::string& text);

// Icons of the event list rows.
enum EventIcon : int {
    kIconAlarmIn = 0,
    kIconBoth = 1,
    kIconMotion = 2,
    kIconLog = 3,
    kIconNoneRebuilt = 4,
};

// The three column texts of a row and its icon.
struct EventRow {
    std::string source;    // the server name
    std::string dateTime;  // "YYYY-MM-DD hh:mm:ss" in local time
    std::string message;   // "CH 4 Motion", or the log text up to its first "."
    int icon = kIconLog;
    int channel = 0;  // events: the channel number from the text
};

// The row of a record; `rebuilding` picks the icon of an event with neither
// bit as the list shows it after a rebuild.
EventRow makeRow(const EventRecord& record, bool rebuilding = false);
// The same with the date-time text already made (the list reuses the text of
// the previous record when the second is the same).
EventRow makeRow(const EventRecord& record, bool rebuilding, const std::string& dateTime);

// "YYYY-MM-DD hh:mm:ss" of a time in local time.
std::string formatDateTime(uint32_t time);

// Log categories of the "Log" filter, by the ranges of their codes; the
// client's own entries are "Connection" (and in no other but "All").
enum class LogCategory { All, System, Setup, Search, Network, Service, Backup, Event, Error, Connection, None };
bool logCodeInCategory(uint16_t code, LogCategory category);
bool logRecordInCategory(const EventRecord& record, LogCategory category);

// CSV export: the header line, one line per row, and the proposed file name
// ("2009-05-01 13_45_07.csv" from the first row's date-time text).
std::string csvHeader();
std::string csvLine(const EventRow& row);
// One field: quoted (RFC 4180) when it holds a comma, a quote or a line break;
// prefixed with an apostrophe when it starts with =, +, -, @, a tab or a
// carriage return, so that spreadsheets do not run it as a formula.
std::string csvField(const std::string& text);
std::string proposedCsvName(const std::string& firstRowDateTime);
// The whole export (header and one line per row) written to a temporary file
// beside `path` and renamed over it: a failed write leaves no part of a file
// under that name and keeps an older file. False with the reason in `*reason`
// ("Permission denied", "it is a symbolic link": a link is never written
// through, ...).
bool saveCsv(const std::string& path, const std::vector<EventRow>& rows, std::string* reason);

// The text on one line: control characters (line breaks, tabs) become blanks.
std::string singleLine(const std::string& text);

}  // namespace events
