// veyractl events: the recorder's event notices as the event list shows them,
// one line each, and optionally the list's CSV export.
#include <mutex>
#include <string>
#include <vector>

#include "Commands.h"
#include "NoticeMerge.h"
#include "RecorderConnection.h"
#include "events/EventText.h"
#include "foundation/IniFile.h"

namespace {

// The rows so far; filled on the connection threads.
class EventPrinter {
  public:
    EventPrinter(Console& console, long long limit) : console_(console), limit_(limit) {}

    // Command or event connection thread.
    void add(const std::string& server, ServerSession::Link from,
             const protocol::EventNotice& notice) {
        std::lock_guard<std::mutex> guard(lock_);
        if (full() || outputClosed_ || !merge_.admit(from, notice)) return;
        events::EventRecord record;
        record.serverName = server;
        record.klass = notice.eventClass;
        record.code = notice.code;
        record.time = notice.time;
        record.value = notice.value;
        record.text = notice.text;
        events::EventRow row = events::makeRow(record);
        if (!console_.line(events::singleLine(row.source) + "\t" + row.dateTime + "\t" +
                           events::singleLine(row.message)))
            outputClosed_ = true;
        rows_.push_back(std::move(row));
    }

    bool done() const {
        std::lock_guard<std::mutex> guard(lock_);
        return full() || outputClosed_;
    }
    std::vector<events::EventRow> rows() const {
        std::lock_guard<std::mutex> guard(lock_);
        return rows_;
    }

  private:
    bool full() const { return limit_ > 0 && (long long)rows_.size() >= limit_; }

    Console& console_;
    const long long limit_;  // 0: no limit
    mutable std::mutex lock_;
    NoticeMerge merge_;                   // guarded by lock_
    std::vector<events::EventRow> rows_;  // guarded by lock_
    bool outputClosed_ = false;           // guarded by lock_
};

bool saveCsv(const std::string& path, const std::vector<events::EventRow>& rows) {
    std::string text = events::csvHeader();
    for (const events::EventRow& row : rows)
        text += events::csvLine(row);
    return Zu::writeFileAtomically(path, text, 0644) == 0;
}

}  // namespace

int runEvents(CommandContext& context) {
    if (int status = checkArguments(context, {"seconds", "count", "csv"}, 0, 0)) return status;
    std::string error;
    const auto seconds = context.args.seconds("seconds", 7 * 24 * 3600, 0, &error);
    if (!seconds) return context.console.usageError(error);
    const auto count = context.args.number("count", 1, 1000000, 0, &error);
    if (!count) return context.console.usageError(error);
    const std::string csv = context.args.text("csv");
    if (context.args.has("csv") && csv.empty())
        return context.console.usageError("--csv needs a file name");
    // Without --seconds and --count it lists until Ctrl-C.
    int status = 0;
    auto deadline = makeDeadline(context, *seconds, *seconds == 0 && *count == 0, &status);
    if (!deadline) return status;

    RecorderConnection connection;
    EventPrinter printer(context.console, *count);
    connection.setNoticeHandler([&](ServerSession::Link from, const protocol::EventNotice& notice) {
        printer.add(connection.name(), from, notice);
        connection.notify();
    });
    if ((status = openRecorder(context, connection, *deadline))) return status;
    // As the event list's Start: reports on the command connection too.
    connection.command().sendEventReportStart();

    const Deadline listening(*seconds > 0 ? std::optional<double>(*seconds) : std::nullopt);
    const auto wait =
        connection.waitUntil([&] { return printer.done() || listening.expired(); }, *deadline);
    // Ctrl-C ends the listing as it ends a run without a limit.
    const bool ok =
        wait == RecorderConnection::Wait::Done || wait == RecorderConnection::Wait::Interrupted;
    const std::string reason = ok ? std::string() : connection.reasonFor(wait, *deadline);
    connection.close();

    // What arrived is saved whatever ended the listing.
    if (!csv.empty() && !saveCsv(csv, printer.rows()))
        return context.console.fail("Failed to save file '" + csv + "'");
    if (!ok) return context.console.fail(reason);
    return 0;
}
