// veyractl snapshot: the first decodable picture of a camera as a BMP file.
#include "Commands.h"

int runSnapshot(CommandContext& context) {
    if (int status = checkArguments(context, {"channel", "output"}, 0, 0)) return status;
    std::string error;
    if (!context.args.has("channel") || context.args.text("output").empty())
        return context.console.usageError("'snapshot' needs --channel N and --output FILE.bmp");
    const auto channel = context.args.number("channel", 1, 16, 1, &error);
    if (!channel) return context.console.usageError(error);
    return context.console.fail("snapshot is not available yet");
}
