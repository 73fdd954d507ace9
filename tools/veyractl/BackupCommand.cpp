// veyractl backup: the recorder's recording files — list them, or copy them
// by id or by time range into a folder — through the backup job the backup
// dialog uses.
#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "Commands.h"
#include "RecorderConnection.h"
#include "foundation/DateTime.h"
#include "maintenance/BackupFileNames.h"
#include "maintenance/MaintenanceTexts.h"
#include "maintenance/NetworkBackup.h"
#include "protocol/BackupMessages.h"

namespace {

// How long the end of backup waits for the recorder's answer.
constexpr double kEndAnswerSeconds = 2;

// What the backup job reports (on the backup connection's thread), kept for
// the command's thread.
class BackupState : public maintenance::NetworkBackup::Observer {
  public:
    explicit BackupState(RecorderConnection& connection) : connection_(connection) {}

    // Keeps the latest progress and wakes nobody: waitForReport looks at it on its half-second
    // tick.
    void backupProgress(const maintenance::BackupProgress& p) override {
        std::lock_guard<std::mutex> guard(lock_);
        progress_ = p;
    }
    void backupFileSaved(const protocol::BackupEntry&, const std::string& data,
                         const std::string& index) override {
        std::lock_guard<std::mutex> guard(lock_);
        // The data path and the index path go in as two entries, so each saved recording adds two
        // lines to the final output.
        saved_.push_back(data);
        saved_.push_back(index);
    }
    void backupReport(const std::string& text) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            reports_.push_back(text);
        }
        // Called after the lock is released, because the condition the command's thread waits on
        // takes lock_ itself.
        connection_.notify();
    }
    void backupConnectionEnded() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
        }
        // Outside the lock for the same reason as in backupReport.
        connection_.notify();
    }

    // The reports so far; the command waits for one more.
    size_t reportCount() const {
        std::lock_guard<std::mutex> guard(lock_);
        return reports_.size();
    }
    std::string lastReport() const {
        // Returns a copy, empty while no report has come; the job's own thread may append at any
        // moment.
        std::lock_guard<std::mutex> guard(lock_);
        return reports_.empty() ? std::string() : reports_.back();
    }
    bool ended() const {
        std::lock_guard<std::mutex> guard(lock_);
        return ended_;
    }
    maintenance::BackupProgress progress() const {
        std::lock_guard<std::mutex> guard(lock_);
        return progress_;
    }
    std::vector<std::string> saved() const {
        std::lock_guard<std::mutex> guard(lock_);
        return saved_;
    }

  private:
    RecorderConnection& connection_;
    mutable std::mutex lock_;
    std::vector<std::string> reports_;      // guarded by lock_
    std::vector<std::string> saved_;        // guarded by lock_
    maintenance::BackupProgress progress_;  // guarded by lock_
    bool ended_ = false;                    // guarded by lock_
};

// "ID1-ID2[,ID1-ID2]...".
std::optional<std::vector<std::pair<uint32_t, uint32_t>>> idList(const std::string& text) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    size_t at = 0;
    // at may equal the size, so an empty last piece is still looked at and refused for its missing
    // dash: "1-2," has size 4, and after the comma at is 4. An empty text fails the same way, so a
    // returned list has at least one pair.
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string one =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The first dash separates the two ids; each side must parse as a number that fits 32
        // bits.
        const size_t dash = one.find('-');
        if (dash == std::string::npos) return std::nullopt;
        auto id1 = parseWholeNumber(one.substr(0, dash), 0, UINT32_MAX);
        auto id2 = parseWholeNumber(one.substr(dash + 1), 0, UINT32_MAX);
        if (!id1 || !id2) return std::nullopt;
        out.emplace_back(uint32_t(*id1), uint32_t(*id2));
        if (comma == std::string::npos) return out;
        at = comma + 1;
    }
    return std::nullopt;
}

std::string fileId(const protocol::BackupEntry& e) {
    char text[32];
    // The widths are minimums: ids 1 and 23 give "0001-00000023". Two ids of 10 digits and the
    // dash take 21 characters, which fits the buffer.
    snprintf(text, sizeof text, "%04u-%08u", e.id1, e.id2);
    return text;
}

// Waits for the job's next report (or the end of a connection). 0 with
// *report set, or the exit status after the reason was printed.
int waitForReport(CommandContext& context, RecorderConnection& connection, BackupState& state,
                  size_t before, const Deadline& deadline, std::string* report, bool showProgress) {
    // `before` has to be counted before the job is set going; otherwise a report that comes
    // quickly would be counted as old and the wait would miss it.
    RecorderConnection::Wait wait;
    for (;;) {
        // A new tick in each round ends the wait after half a second so that progress can be
        // shown; the overall limit remains `deadline`.
        const Deadline tick(0.5);
        wait = connection.waitUntil(
            [&] { return state.reportCount() > before || state.ended() || tick.expired(); },
            deadline);
        // A Done without a new report or an ended connection was just the tick, and the loop goes
        // on.
        if (wait != RecorderConnection::Wait::Done || state.reportCount() > before || state.ended())
            break;
        if (showProgress) {
            const maintenance::BackupProgress p = state.progress();
            // files is 0 until the job has reported some progress, so nothing is printed before
            // then.
            if (p.files > 0) {
                char text[160];
                snprintf(text, sizeof text,
                         "Backup file %zu of %zu: %d%%, overall %d%% (%.1f of %.1f MB)", p.file,
                         p.files, p.filePercent, p.overallPercent, double(p.written) / 1e6,
                         double(p.total) / 1e6);
                context.console.progress(text);
            }
        }
    }
    context.console.endProgress();
    // Tested before the end of the connection, so a report that came just before the connection
    // ended still counts.
    if (state.reportCount() > before) {
        *report = state.lastReport();
        return 0;
    }
    if (wait == RecorderConnection::Wait::Done)  // the backup connection ended
        return context.console.fail(connection.reportLine(protocol::text::kFailedToReceive));
    return context.console.fail(connection.reasonFor(wait, deadline));
}

}  // namespace

// Checks the arguments and the folder before connecting, then logs in, attaches the job to the
// backup connection and searches. `list` prints the entries found; `fetch` picks its files from
// them and starts the copy. Once `finish` exists, each return has to go through it.
int runBackup(CommandContext& context) {
    const auto& words = context.args.words();
    if (words.empty() || (words[0] != "list" && words[0] != "fetch"))
        return context.console.usageError("'backup' needs 'list' or 'fetch'");
    const bool fetch = words[0] == "fetch";
    if (int status =
            checkArguments(context,
                           fetch ? std::set<std::string>{"from", "to", "daylight", "id", "output"}
                                 : std::set<std::string>{"from", "to", "daylight"},
                           1, 1))
        return status;
    // The defaults span the whole range of times, so a missing --from or --to leaves that side
    // open.
    uint32_t from = 0, to = UINT32_MAX;
    for (const char* option : {"from", "to"}) {
        if (!context.args.has(option)) continue;
        auto t = parseLocalTime(context.args.text(option));
        if (!t)
            return context.console.usageError(std::string("--") + option +
                                              " must be a local time 'YYYY-MM-DD hh:mm:ss'");
        (std::string(option) == "from" ? from : to) = *t;
    }
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    std::string folder;
    if (fetch) {
        // Equal truth values mean that both ways of choosing files were given or neither was;
        // exactly one is accepted.
        if (context.args.has("id") == (context.args.has("from") || context.args.has("to")))
            return context.console.usageError(
                "'backup fetch' needs --id ID1-ID2[,...] or --from/--to, not both");
        if (context.args.has("id")) {
            auto list = idList(context.args.text("id"));
            if (!list) return context.console.usageError("--id must be ID1-ID2[,ID1-ID2]...");
            ids = *list;
        }
        folder = context.args.text("output");
        struct stat st {};
        if (folder.empty()) return context.console.usageError("'backup fetch' needs --output DIR");
        // The folder must already exist; checking here spares a login and a search that could not
        // end in a copy.
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return context.console.fail("'" + folder + "' is not a folder");
    }
    int status = 0;
    auto deadline = makeDeadline(context, 0, fetch, &status);
    if (!deadline) return status;

    RecorderConnection connection;
    if ((status = openRecorder(context, connection, *deadline))) return status;
    ServerSession& session = connection.session();
    // Locals are destroyed in reverse order, so the job goes before the port and the state it was
    // given, and those go before the connection. Keep the declarations in this order.
    maintenance::SessionBackupPort port(session);
    BackupState state(connection);
    maintenance::NetworkBackup job(port, connection.name(), state);
    // Every ending from here on tells the recorder that the backup is over
    // (143), also one where the backup connection never came up.
    auto finish = [&](int result) {
        job.detach();
        // The wait below is for the answer to this request, so the request has to go out first.
        // That wait has its own limit of 2 seconds and does not depend on the command's deadline,
        // which may already have run out.
        job.end();
        // The recorder's answer (144) shows the request was read; closing at
        // once could reset the connection before the recorder has it.
        connection.waitUntil([&] { return connection.backupClosed(); }, Deadline(kEndAnswerSeconds),
                             false);
        connection.close();
        return result;
    };
    // The backup connection logs in right after the command connection; a
    // refusal, a closed port or a recorder that drops it ends the wait at once.
    const auto wait = connection.waitUntil(
        [&] { return session.isLoggedIn(ServerSession::Link::Backup) || connection.backupLost(); },
        *deadline);
    // Anything but Done is a failure of the wait itself. Done covers both a login and a lost
    // backup connection, which the next check tells apart.
    if (wait != RecorderConnection::Wait::Done)
        return finish(context.console.fail(connection.reasonFor(wait, *deadline)));
    if (!session.isLoggedIn(ServerSession::Link::Backup))
        return finish(context.console.fail(connection.reportLine(
            maintenance::NetworkBackup::notOpenText(port.backupProblem()))));
    if (!job.attach()) return finish(context.console.fail("The backup connection is in use"));

    // The list, of the range or of everything when files are named by id.
    std::string report;
    // Counted before the search starts, as waitForReport needs; the same is done again before the
    // copy.
    size_t before = state.reportCount();
    // With --id the range is still 0 to UINT32_MAX, because --from and --to were refused beside
    // it.
    if (!job.search(context.args.has("daylight"), from, to))
        return finish(context.console.fail(connection.reportLine(state.lastReport())));
    if ((status = waitForReport(context, connection, state, before, *deadline, &report, false)))
        return finish(status);
    std::vector<protocol::BackupEntry> entries;
    // "No data" is a valid empty result for `list`, which then prints nothing and exits with 0.
    // For `fetch` it is a failure, as there is nothing to copy.
    if (report == protocol::text::kListDone) {
        entries = job.entries();
    } else if (report != protocol::text::kNoData || fetch) {
        return finish(context.console.fail(connection.reportLine(report)));
    }
    if (!fetch) {
        for (const auto& e : entries) {
            char line[160];
            // One tab-separated line per file: id, start, end and size. The id has the ID1-ID2
            // form that --id takes.
            snprintf(line, sizeof line, "%s\t%s\t%s\t%u", fileId(e).c_str(),
                     maintenance::backupTimeText(e.start).c_str(),
                     maintenance::backupTimeText(e.end).c_str(), e.size);
            if (!context.console.line(line)) break;
        }
        return finish(0);
    }

    std::vector<protocol::BackupEntry> pending;
    // An accepted --id gives at least one pair, so an empty list means that the files were chosen
    // by time, and every entry found is copied.
    if (ids.empty()) {
        pending = entries;
    } else {
        for (const auto& [id1, id2] : ids) {
            const protocol::BackupEntry* found = nullptr;
            for (const auto& e : entries)
                if (e.id1 == id1 && e.id2 == id2) found = &e;
            // An unknown id ends the command before the copy starts, so no file is fetched even if
            // the other ids exist.
            if (!found) {
                protocol::BackupEntry missing;
                missing.id1 = id1;
                missing.id2 = id2;
                return finish(
                    context.console.fail(connection.reportLine("No file " + fileId(missing))));
            }
            // Files are queued in the order of the ids given, and an id named twice is queued
            // twice.
            pending.push_back(*found);
        }
    }
    // The search has already left a report. If that was the only one, before becomes 1 here and
    // the wait ends at the second; with the old count it would end at once on the search's report.
    before = state.reportCount();
    if (!job.start(pending, folder))
        return finish(context.console.fail(connection.reportLine(state.lastReport())));
    if ((status = waitForReport(context, connection, state, before, *deadline, &report, true)))
        return finish(status);
    // Printed before the final report is judged, so the files that were saved are named even when
    // the job then reports a failure.
    for (const std::string& path : state.saved())
        context.console.line("Saved '" + path + "'");
    // Any other closing report is printed as the reason and makes the command fail.
    if (report != maintenance::text::kBackupDone)
        return finish(context.console.fail(connection.reportLine(report)));
    return finish(0);
}
