// veyractl record: live video (and sound) of a camera into an AVI file,
// through a pane's frame path and the pane recorder the live view uses.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Commands.h"
#include "RecorderConnection.h"
#include "foundation/SafeFile.h"
#include "media/PaneFramePath.h"
#include "media/PaneRecorder.h"

namespace {

constexpr int kPaneIndex = 0;

// What the live connection's thread reports to the command's thread.
struct RecordState {
    std::mutex lock;
    std::string failure;   // guarded by lock: why the recording could not start
    bool started = false;  // guarded by lock
};

}  // namespace

int runRecord(CommandContext& context) {
    if (int status = checkArguments(context, {"channel", "seconds", "output"}, 0, 0)) return status;
    std::string error;
    if (!context.args.has("channel") || !context.args.has("seconds") ||
        context.args.text("output").empty())
        return context.console.usageError(
            "'record' needs --channel N, --seconds S and --output FILE.avi");
    const auto channel = context.args.number("channel", 1, 16, 1, &error);
    if (!channel) return context.console.usageError(error);
    const auto seconds = context.args.seconds("seconds", 24 * 3600, 1, &error);
    if (!seconds) return context.console.usageError(error);
    const std::string output = context.args.text("output");
    int status = checkOutput(context, output);
    if (status) return status;
    auto deadline = makeDeadline(context, *seconds, false, &status);
    if (!deadline) return status;

    // ".mp4" records fragmented MP4, which plays up to its last second even
    // when the recording is cut off; anything else AVI.
    const bool mp4 = hasExtension(output, ".mp4");
    const media::RecordingFormat format =
        mp4 ? media::RecordingFormat::kFragmentedMp4 : media::RecordingFormat::kAvi;
    media::PaneFramePath pane(kPaneIndex, 24);
    media::PaneRecorder recorder;
    pane.setSinks(nullptr, nullptr, &recorder);
    RecordState state;
    std::atomic<bool> stopping{false};
    RecorderConnection connection;
    // A failed write ends the recording on the live connection's thread.
    recorder.setFailureHandler(
        [&connection](const media::PaneRecorder::Failure&) { connection.notify(); });
    connection.setFrameHandler([&](const CDataHdr& header, uint8_t* data, size_t size) {
        if (stopping || header.ch() != *channel - 1) return;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (!state.failure.empty()) return;
            if (!state.started) {
                // The file takes the first frame's size and the camera's rate.
                const auto code = media::recordingRateCode(
                    header.codec(), connection.command().cameraValue(header.ch()), header.ips());
                const media::FrameSize size = header.frameSize();
                if (!code || size.width == 0) {
                    state.failure = "Failed to save avi file";
                } else if (!recorder.start(output, kPaneIndex, header.ch(), header.codec(),
                                           size.width, size.height, *code, format)) {
                    state.failure = "Failed to open '" + output + "'";
                    if (const int error = recorder.openError())
                        state.failure += ": " + Zu::SafeFile::errorText(error);
                } else {
                    state.started = true;
                }
                if (!state.failure.empty()) {
                    connection.notify();
                    return;
                }
            }
        }
        pane.putFrame(header.codec(), header, data, size);
    });
    if ((status = openRecorder(context, connection, *deadline))) return status;
    if ((status = checkCamera(context, connection, int(*channel), true))) return status;
    if (!connection.command().sendLiveStart(uint8_t(*channel)))
        return context.console.fail(connection.reportLine("Failed to start live video"));

    // Records until --seconds, Ctrl-C, the overall limit or a failure,
    // showing its progress on a terminal twice a second.
    const Deadline recording(*seconds);
    const auto startedAt = Deadline::Clock::now();
    auto failed = [&] {
        if (recorder.failure()) return true;
        std::lock_guard<std::mutex> guard(state.lock);
        return !state.failure.empty();
    };
    RecorderConnection::Wait wait;
    for (;;) {
        const Deadline tick(0.5);
        wait = connection.waitUntil(
            [&] {
                return recording.expired() || failed() || connection.liveLost() || tick.expired();
            },
            *deadline);
        if (wait != RecorderConnection::Wait::Done || recording.expired() || failed() ||
            connection.liveLost())
            break;
        const media::PaneRecorder::Counts counts = recorder.counts();
        char text[512];
        snprintf(text, sizeof text, "Recording '%s': %.1f s, %llu frames, %.1f MB", output.c_str(),
                 std::chrono::duration<double>(Deadline::Clock::now() - startedAt).count(),
                 (unsigned long long)counts.videoFrames, double(counts.bytes) / 1e6);
        context.console.progress(text);
    }
    stopping = true;
    const bool liveLost = connection.liveLost();
    const std::string name = connection.name();
    const std::string reason =
        wait == RecorderConnection::Wait::Expired || wait == RecorderConnection::Wait::Ended
            ? connection.reasonFor(wait, *deadline)
            : std::string();
    if (wait != RecorderConnection::Wait::Ended)
        connection.command().sendLiveStop(uint8_t(*channel));
    // No frame arrives once the connections are closed; then the file is finished.
    connection.close();
    const bool finished = recorder.stop();
    context.console.endProgress();

    std::string failure;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        failure = state.failure;
    }
    const std::vector<std::string> files = recorder.files();
    const auto counts = recorder.counts();
    const auto writeFailure = recorder.failure();
    if (!failure.empty()) return context.console.fail(failure);
    if (counts.videoFrames == 0) {
        // A file without a single picture is of no use to anyone.
        for (const std::string& f : files)
            ::unlink(f.c_str());
        if (writeFailure)
            return context.console.fail(media::PaneRecorder::failureText(*writeFailure));
        if (!reason.empty()) return context.console.fail(reason);
        return context.console.fail(RecorderConnection::reportLine(
            name, "No picture from camera " + std::to_string(*channel)));
    }
    for (const std::string& f : files)
        context.console.line("Recorded '" + f + "'");
    // The files hold what reached the disk before the failed write.
    if (writeFailure) return context.console.fail(media::PaneRecorder::failureText(*writeFailure));
    if (!finished) return context.console.fail(mp4 ? "Failed to save mp4 file" : "Failed to save avi file");
    if (!reason.empty()) return context.console.fail(reason);
    if (liveLost)
        return context.console.fail(RecorderConnection::reportLine(name, "Live video ended"));
    return 0;
}
