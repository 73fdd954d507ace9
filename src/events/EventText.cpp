/*
 * Turns event records into the texts the user sees: row texts with an icon, category filter
 * answers and CSV lines. A record goes through makeRow to an EventRow, and csvLine and saveCsv
 * work from such rows, not from records, so an export carries the same shortened messages as the
 * rows it is given. The category tests read the record itself. The functions keep no state between
 * calls; the time zone of the process is the one outside influence on the date text.
 */
#include "events/EventText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/DateTime.h"
#include "foundation/SafeFile.h"

namespace events {

std::string formatDateTime(uint32_t time) {
    time_t t = time_t(time);
    struct tm local {};
    localtime_r(&t, &local);
    // The usual result is 19 characters plus the terminator. The struct tm counts years from 1900
    // and months from 0, hence the two corrections below.
    char text[80];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

EventRow makeRow(const EventRecord& record, bool rebuilding) {
    return makeRow(record, rebuilding, formatDateTime(record.time));
}

EventRow makeRow(const EventRecord& record, bool rebuilding, const std::string& dateTime) {
    EventRow row;
    row.source = record.serverName;
    row.dateTime = dateTime;
    if (record.klass == 0) {
        row.channel = Zu::StringUtil::leadingInt(record.text);
        // Only the two low bits count: code 0x0003 gives "Arm+Mot", while 0x0004 has neither bit,
        // leaves the word empty and yields "CH 4 " with a trailing blank for channel 4.
        const bool motion = record.code & 0x0001;
        const bool alarm = record.code & 0x0002;
        const char* word = motion && alarm ? "Arm+Mot" : motion ? "Motion" : alarm ? "AlarmIn" : "";
        row.icon = motion && alarm ? kIconBoth
                   : motion        ? kIconMotion
                   : alarm         ? kIconAlarmIn
                   : rebuilding    ? kIconNoneRebuilt
                                   : kIconLog;
        row.message = "CH " + std::to_string(row.channel) + " " + word;
    } else {
        // The text up to and including its first "." (the whole text when no
        // "." follows its first character), at most 79 characters.
        size_t dot = record.text.find('.', 1);
        // The search starts at index 1, so a leading "." does not end the message: ".ab.c" becomes
        // ".ab.". An empty text finds nothing and stays empty.
        row.message = dot == std::string::npos ? record.text : record.text.substr(0, dot + 1);
        if (row.message.size() > 79) row.message.resize(79);
        row.icon = kIconLog;
    }
    return row;
}

// Codes below 100 belong to no range and match All alone. Connection has no codes, because that
// category is decided by the record's fromClient flag.
bool logCodeInCategory(uint16_t code, LogCategory category) {
    switch (category) {
        case LogCategory::All:
            return true;
        case LogCategory::System:
            return code >= 100 && code <= 199;
        case LogCategory::Setup:
            return code >= 200 && code <= 299;
        case LogCategory::Search:
            return code >= 300 && code <= 499;
        case LogCategory::Network:
            return code >= 500 && code <= 599;
        case LogCategory::Service:
            return code >= 600 && code <= 699;
        case LogCategory::Backup:
            return code >= 700 && code <= 999;
        case LogCategory::Event:
            return code >= 1000 && code <= 8999;
        case LogCategory::Error:
            return code >= 9000;
        case LogCategory::Connection:
        case LogCategory::None:
            return false;
    }
    return false;
}

bool logRecordInCategory(const EventRecord& record, LogCategory category) {
    // All comes before the fromClient test, which would otherwise hide client entries from the
    // unfiltered list.
    if (category == LogCategory::All) return true;
    if (record.fromClient) return category == LogCategory::Connection;
    return logCodeInCategory(record.code, category);
}

EventRecord clientRecord(const std::string& serverName, uint32_t time, const std::string& text) {
    EventRecord r;
    r.serverName = serverName;
    // A nonzero class sends the record down makeRow's log branch; the code stays 0.
    r.klass = 1;
    r.time = time;
    r.text = text;
    r.fromClient = true;
    return r;
}

std::string csvHeader() {
    return "Server Name,Date/Time,Message\r\n";
}

std::string csvField(const std::string& text) {
    std::string value = text;
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' ||
                           value[0] == '@' || value[0] == '\t' || value[0] == '\r'))
        value.insert(value.begin(), '\'');
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        // A quote inside the field is doubled, so that a reader does not take it for the closing
        // one.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csvLine(const EventRow& row) {
    return csvField(row.source) + "," + csvField(row.dateTime) + "," + csvField(row.message) +
           "\r\n";
}

std::string proposedCsvName(const std::string& firstRowDateTime) {
    std::string name = firstRowDateTime;
    for (char& c : name)
        if (c == ':') c = '_';
    return name + ".csv";
}

bool saveCsv(const std::string& path, const std::vector<EventRow>& rows, std::string* reason) {
    std::string text = csvHeader();
    for (const EventRow& row : rows)
        text += csvLine(row);
    const int error = Zu::SafeFile::writeAtomically(path, text, 0644);
    if (error == 0) return true;
    // The caller may pass null when it does not need the reason; on success the string is left
    // untouched.
    if (reason) *reason = Zu::SafeFile::errorText(error);
    return false;
}

std::string singleLine(const std::string& text) {
    std::string out = text;
    // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from counting as negative
    // and being blanked where char is signed.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace events
