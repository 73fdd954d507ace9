// veyractl events: the recorder's event notices as the event list shows them,
// one line each, and optionally the list's CSV export.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Commands.h"
#include "NoticeMerge.h"
#include "RecorderConnection.h"
#include "events/EventText.h"
#include "foundation/SafeFile.h"

namespace {

// The rows so far; filled on the connection threads, which print each row
// in the order it was taken. A row is printed without the printer's lock, so
// that a reader that stops reading keeps only the printing thread waiting: the
// command's thread still sees Ctrl-C and the time limit, and `finish` gives
// the output up so that the connections can end.
class EventPrinter {
  public:
    EventPrinter(Console& console, long long limit) : console_(console), limit_(limit) {}

    // Command or event connection thread.
    void add(const std::string& server, ServerSession::Link from,
             const protocol::EventNotice& notice) {
        std::unique_lock<std::mutex> guard(lock_);
        if (full() || outputClosed_ || abandoned_ || !merge_.admit(from, notice)) return;
        events::EventRecord record;
        record.serverName = server;
        record.klass = notice.eventClass;
        record.code = notice.code;
        record.time = notice.time;
        record.value = notice.value;
        record.text = notice.text;
        events::EventRow row = events::makeRow(record);
        const std::string line = events::singleLine(row.source) + "\t" + row.dateTime + "\t" +
                                 events::singleLine(row.message);
        rows_.push_back(std::move(row));
        // Rows are printed in the order they were taken.
        const uint64_t ticket = taken_++;
        turn_.wait(guard, [&] { return printed_ == ticket; });
        if (!outputClosed_ && !abandoned_) {
            guard.unlock();
            const bool written = console_.line(line);
            guard.lock();
            if (!written) {
                if (abandoned_) {
                    lost_ = true;
                } else {
                    outputClosed_ = true;  // the reader went away
                }
            }
        } else if (abandoned_) {
            lost_ = true;
        }
        ++printed_;
        turn_.notify_all();
    }

    // Every row taken has been printed (or the output ended).
    bool done() const {
        std::lock_guard<std::mutex> guard(lock_);
        return (full() && printed_ == taken_) || outputClosed_;
    }
    std::vector<events::EventRow> rows() const {
        std::lock_guard<std::mutex> guard(lock_);
        return rows_;
    }

    // The command's thread, before the connections end: lets the rows taken
    // be printed for up to `grace`, then gives the output up. True when no
    // row was lost to a reader that does not read.
    bool finish(std::chrono::milliseconds grace) {
        std::unique_lock<std::mutex> guard(lock_);
        turn_.wait_for(guard, grace, [this] { return printed_ == taken_; });
        abandoned_ = true;
        if (printed_ != taken_) lost_ = true;
        console_.abandonOutput();
        return !lost_;
    }

  private:
    bool full() const { return limit_ > 0 && (long long)rows_.size() >= limit_; }

    Console& console_;
    const long long limit_;  // 0: no limit
    mutable std::mutex lock_;
    std::condition_variable turn_;        // printed_ moved on
    NoticeMerge merge_;                   // guarded by lock_
    std::vector<events::EventRow> rows_;  // guarded by lock_
    uint64_t taken_ = 0;                  // guarded by lock_: rows given a place in the output
    uint64_t printed_ = 0;                // guarded by lock_: rows done with
    bool outputClosed_ = false;           // guarded by lock_
    bool abandoned_ = false;              // guarded by lock_: finish gave the output up
    bool lost_ = false;                   // guarded by lock_: a row was not printed then
};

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
    if (!csv.empty())
        if (int status = checkOutput(context, csv)) return status;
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
    // A reader that stopped reading must not keep the connections from ending.
    const bool printed = printer.finish(std::chrono::seconds(1));
    connection.close();

    // What arrived is saved whatever ended the listing.
    std::string why;
    if (!csv.empty() && !events::saveCsv(csv, printer.rows(), &why))
        return context.console.fail("Failed to save file '" + csv + "': " + why);
    if (!ok) return context.console.fail(reason);
    if (!printed) return context.console.fail("Failed to write the output");
    return 0;
}
