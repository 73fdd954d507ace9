// veyractl export: a time range of one camera's archive into an MP4 (or AVI)
// file without re-encoding, with its .sha256 manifest beside it, over a
// command connection of its own (the clip export the window uses).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Commands.h"
#include "archive/ArchiveClient.h"
#include "archive/ClipExport.h"
#include "config/Config.h"

// Arguments, times and file type are checked before the client is opened, so a usage error ends
// the command without a connection. The export itself blocks this thread inside `ClipExport::run`;
// a second thread exists just for that time, to turn Ctrl-C or the limit into a cancel.
int runExport(CommandContext& context) {
    if (int status = checkArguments(context, {"channel", "from", "to", "output"}, 0, 0))
        return status;
    std::string error;
    const std::string output = context.args.text("output");
    if (!context.args.has("channel") || !context.args.has("from") || !context.args.has("to") ||
        output.empty())
        return context.console.usageError(
            "'export' needs --channel N, --from T, --to T and --output FILE.mp4|FILE.avi");
    // 1 to 16 is what the option accepts; the recorder's own channel count is known only once the
    // client is open and is checked then.
    const auto channel = context.args.number("channel", 1, 16, 1, &error);
    if (!channel) return context.console.usageError(error);
    const auto from = parseLocalTime(context.args.text("from"));
    const auto to = parseLocalTime(context.args.text("to"));
    if (!from || !to)
        return context.console.usageError(
            "--from and --to take the local time 'YYYY-MM-DD hh:mm:ss' or 'YYYY-MM-DD'");
    // Equal times are refused as well, since the range would be empty.
    if (*to <= *from) return context.console.usageError("--to must be later than --from");
    const bool avi = hasExtension(output, ".avi");
    if (!avi && !hasExtension(output, ".mp4"))
        return context.console.usageError("--output must name a .mp4 or an .avi file");
    int status = 0;
    // The export takes as long as the recorder needs to send the range.
    auto deadline = makeDeadline(context, 0, true, &status);
    if (!deadline) return status;

    ServerSession::Settings settings;
    if ((status = resolveTarget(context, &settings))) return status;
    archive::ArchiveClient client;
    archive::ArchiveClient::Target target{settings.name, settings.host, settings.port,
                                          settings.userName, settings.password};
    std::string reason;
    if (!client.open(target, 30000, &reason)) return context.console.fail(reason);
    const std::string name = client.name();
    if (*channel > client.channelCount())
        return context.console.fail("[" + name + "] has no camera " + std::to_string(*channel));

    archive::ClipJob job;
    job.recorder = name;
    job.address = settings.host + ":" + std::to_string(settings.port);
    job.from = *from;
    job.to = *to;
    job.format = avi ? media::RecordingFormat::kAvi : media::RecordingFormat::kMp4;
    const DVR::Config config = client.configuration();
    // --channel counts from 1 and the configuration from 0, so --channel 3 reads camera(2). A null
    // camera only leaves the name in the job empty; the export still runs.
    const DVR::Camera* camera = config.camera(int(*channel) - 1);
    job.channels.push_back({int(*channel) - 1, camera ? camera->name : std::string(), output});
    // The suffix is appended to the whole name: clip.mp4 gets clip.mp4.sha256.
    job.manifestPath = output + ".sha256";

    // Ctrl-C or the overall limit cancels: no partial file is left behind.
    std::atomic<bool> cancel{false};
    // Ends the watch thread however the export went. It is separate from `cancel`, which stays set
    // once raised and is what the export looks at.
    std::atomic<bool> finished{false};
    std::thread watch([&] {
        while (!finished) {
            // Neither Ctrl-C nor the deadline wakes anyone here, so both are polled; a cancel is
            // raised about 100 ms after its cause at the latest.
            if (Deadline::interrupted() || deadline->expired()) cancel = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto outcome = archive::ClipExport::run(
        client, job,
        [&](double fraction, int) {
            char text[512];
            // `fraction` runs up to 1 for a whole export: 0.256 is shown as 26%. A very long file
            // name is cut off at the buffer's end.
            snprintf(text, sizeof text, "Exporting '%s': %.0f%%", output.c_str(), fraction * 100);
            context.console.progress(text);
        },
        &cancel);
    finished = true;
    // The thread uses locals of this function by reference and a joinable std::thread must not be
    // destroyed, so no return may come between its start and this join. The wait is at most about
    // one sleep.
    watch.join();
    context.console.endProgress();
    client.close();
    using Result = archive::ArchiveReader::Result;
    switch (outcome.result) {
        case Result::kDone:
            for (const std::string& f : outcome.files)
                context.console.line("Exported '" + f + "'");
            context.console.line("Manifest '" + job.manifestPath + "'");
            return 0;
        case Result::kNoData:
            return context.console.fail("[" + name + "] No data");
        case Result::kCancelled:
            // `cancel` does not tell who raised it, so the deadline is asked again to choose the
            // message.
            if (deadline->expired()) return context.console.fail("Time limit reached");
            return context.console.fail("Export cancelled");
        case Result::kFailed:
            break;
    }
    // Reached for kFailed; an outcome without a text of its own gets the general one.
    return context.console.fail(outcome.error.empty() ? "Export failed" : outcome.error);
}
