// veyractl config get | put: the recorder's configuration document.
#include <cerrno>
#include <cstdint>
#include <string>

#include "Commands.h"
#include "RecorderConnection.h"
#include "config/Config.h"
#include "foundation/IniFile.h"
#include "protocol/ProtocolTexts.h"

namespace {

// Larger than any document a recorder keeps.
constexpr uint64_t kMaxDocument = 1048576;

int getDocument(CommandContext& context, RecorderConnection& connection,
                const std::string& output) {
    const std::string text = connection.command().configurationText();
    connection.close();
    if (output == "-") {
        if (!context.console.write(text)) return context.console.fail("Failed to write the output");
        return 0;
    }
    // The document holds the recorder users' enciphered passwords.
    if (const int error = Zu::SafeFile::writeAtomically(output, text, 0600))
        return context.console.fail(saveFailure(output, error));
    return 0;
}

// Sending only starts the change. The outcome is the value that configurationSaved holds once it
// is set, where 0 means not saved and anything else counts as success.
int putDocument(CommandContext& context, RecorderConnection& connection,
                const std::string& document, const Deadline& deadline) {
    if (!connection.command().sendConfiguration(document))
        return context.console.fail("Failed to change config");
    const auto wait =
        connection.waitUntil([&] { return connection.configurationSaved().has_value(); }, deadline);
    if (wait != RecorderConnection::Wait::Done)
        return context.console.fail(connection.reasonFor(wait, deadline));
    // Only Wait::Done guarantees a value here, so the dereference has to stay below the check
    // above.
    const uint8_t result = *connection.configurationSaved();
    connection.close();
    if (result == 0) {
        char text[512];
        snprintf(text, sizeof text, protocol::text::kConfigurationNotSaved,
                 connection.name().c_str());
        return context.console.fail(text);
    }
    return 0;
}

}  // namespace

int runConfig(CommandContext& context) {
    if (int status = checkArguments(context, {"output", "input"}, 1, 1)) return status;
    const std::string& action = context.args.words()[0];
    std::string document;
    if (action == "get") {
        if (!context.args.has("output") || context.args.has("input") ||
            context.args.text("output").empty())
            return context.console.usageError("'config get' needs --output FILE");
        const std::string& output = context.args.text("output");
        if (output != "-")
            if (int status = checkOutput(context, output)) return status;
    } else if (action == "put") {
        if (!context.args.has("input") || context.args.has("output") ||
            context.args.text("input").empty())
            return context.console.usageError("'config put' needs --input FILE");
        const std::string input = context.args.text("input");
        // Bounded, and never a pipe that would hold the command.
        const int error = Zu::SafeFile::readLimited(input, kMaxDocument, &document);
        if (error == EFBIG)
            return context.console.fail("Invalid file format '" + input + "' (too large)");
        if (error != 0)
            return context.console.fail("Failed to open '" + input +
                                        "': " + Zu::SafeFile::errorText(error));
        // Only a whole document, with its end marker, goes to the recorder.
        DVR::Config check;
        if (check.loadText(document, input) != DVR::Config::kLoaded)
            return context.console.fail("Invalid file format '" + input + "'");
    } else {
        return context.console.usageError("'config' takes get or put");
    }
    int status = 0;
    auto deadline = makeDeadline(context, 0, false, &status);
    if (!deadline) return status;
    RecorderConnection connection;
    if ((status = openRecorder(context, connection, *deadline))) return status;
    if (action == "get") return getDocument(context, connection, context.args.text("output"));
    return putDocument(context, connection, document, *deadline);
}
