// veyractl snapshot: the first decodable picture of a camera as a BMP file,
// decoded through a pane's frame path and written by the pane's BMP writer.
#include <atomic>
#include <mutex>
#include <vector>

#include "Commands.h"
#include "RecorderConnection.h"
#include "media/BmpWriter.h"
#include "media/PaneFramePath.h"

int runSnapshot(CommandContext& context) {
    if (int status = checkArguments(context, {"channel", "output"}, 0, 0)) return status;
    std::string error;
    if (!context.args.has("channel") || context.args.text("output").empty())
        return context.console.usageError("'snapshot' needs --channel N and --output FILE.bmp");
    const auto channel = context.args.number("channel", 1, 16, 1, &error);
    if (!channel) return context.console.usageError(error);
    const std::string output = context.args.text("output");
    if (int status = checkOutput(context, output)) return status;
    int status = 0;
    auto deadline = makeDeadline(context, 0, false, &status);
    if (!deadline) return status;

    // The frames of the camera go through one pane's frame path on the live
    // connection's thread until it presents a picture.
    media::PaneFramePath pane(0, 24);
    std::atomic<bool> captured{false};
    RecorderConnection connection;
    connection.setFrameHandler([&](const CDataHdr& header, uint8_t* data, size_t size) {
        if (captured || header.ch() != *channel - 1) return;
        if (pane.putFrame(header.codec(), header, data, size) == media::FrameOutcome::kPresented) {
            captured = true;
            connection.notify();
        }
    });
    if ((status = openRecorder(context, connection, *deadline))) return status;
    if ((status = checkCamera(context, connection, int(*channel), true))) return status;

    SocketClient& command = connection.command();
    if (!command.sendLiveStart(uint8_t(*channel)))
        return context.console.fail(connection.reportLine("Failed to start live video"));
    const auto wait =
        connection.waitUntil([&] { return captured.load() || connection.liveLost(); }, *deadline);
    command.sendLiveStop(uint8_t(*channel));
    const std::string reason = connection.reasonFor(wait, *deadline);
    connection.close();
    if (wait != RecorderConnection::Wait::Done) return context.console.fail(reason);
    if (!captured) return context.console.fail(connection.reportLine("Not connected"));

    bool saved;
    std::string why;
    {
        std::lock_guard<std::mutex> guard(pane.lock());
        const media::PanePicture& picture = pane.picture();
        saved = media::saveBmp(output, picture.data(), picture.width(), picture.height(),
                               picture.bitsPerPixel(), size_t(picture.pitch()), &why);
    }
    if (!saved)
        return context.console.fail(why.empty() ? "Failed to capture"
                                                : "Failed to capture '" + output + "': " + why);
    context.console.line("Captured '" + output + "'");
    return 0;
}
