// veyractl record: live video (and sound) of a camera into an AVI file.
#include "Commands.h"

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
    return context.console.fail("record is not available yet");
}
