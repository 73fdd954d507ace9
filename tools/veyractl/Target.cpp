// Which recorder a sub-command talks to, and for how long.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "Commands.h"
#include "RecorderConnection.h"
#include "foundation/AbstractSocket.h"
#include "foundation/SafeFile.h"
#include "model/ServerRegistry.h"
#include "protocol/ProtocolTexts.h"

int resolveTarget(CommandContext& context, ServerSession::Settings* out) {
    const CommandLine& args = context.args;
    if (args.has("server")) {
        for (const char* option : {"host", "port", "user", "password"})
            if (args.has(option))
                return context.console.usageError(std::string("--server and --") + option +
                                                  " do not go together");
        const std::string name = args.text("server");
        model::ServerRegistry::LoadReport report;
        const std::vector<model::ServerRecord> servers =
            model::ServerRegistry::load(model::ServerRegistry::kFileName, &report);
        if (!report.readable) return context.console.fail(report.error);
        for (const model::ServerRegistry::SkippedEntry& e : report.skipped)
            if (e.name == name)
                return context.console.fail("Server '" + name + "' in " +
                                            model::ServerRegistry::kFileName +
                                            " cannot be used: " + e.reason);
        for (const model::ServerRecord& r : servers) {
            if (r.name != name) continue;
            out->name = r.name;
            out->host = r.host;
            out->port = r.port;
            out->userName = r.userName;
            out->password = r.password;
            return 0;
        }
        return context.console.fail("No server named '" + name + "' in " +
                                    model::ServerRegistry::kFileName);
    }
    if (!args.has("host")) return context.console.usageError("give --host or --server");
    if (!args.has("user")) return context.console.usageError("--host needs --user");
    std::string error;
    // The four further connections use the next four ports.
    auto port = args.number("port", 1, 65531, 5000, &error);
    if (!port) return context.console.usageError(error);
    out->name.clear();  // the recorder's own name, once it has described itself
    out->host = args.text("host");
    out->port = int(*port);
    out->userName = args.text("user");
    out->password = passwordOption(args);
    if (out->host.empty()) return context.console.usageError("--host needs an address");
    return 0;
}

std::string passwordOption(const CommandLine& args) {
    std::string password = args.text("password");
    if (password == "-") {
        // At end of input getline leaves the string untouched, so without this the dash itself
        // would be taken as the password.
        password.clear();
        std::getline(std::cin, password);
        // getline drops the line feed only; input with CR LF line ends would otherwise leave a
        // carriage return at the end of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
    }
    return password;
}

// An empty result means a bad --timeout, with the usage status in *status. It differs from a
// Deadline built from nullopt, which is a valid deadline without a limit.
std::optional<Deadline> makeDeadline(CommandContext& context, double extraSeconds,
                                     bool unlimitedByDefault, int* status) {
    constexpr double kDefaultSeconds = 30;
    constexpr double kMaxSeconds = 7 * 24 * 3600;
    std::string error;
    if (context.args.has("timeout")) {
        auto seconds = context.args.seconds("timeout", kMaxSeconds, kDefaultSeconds, &error);
        if (!seconds) {
            *status = context.console.usageError(error);
            return std::nullopt;
        }
        // A time given by the user is taken as it is; extraSeconds is not added to it.
        return Deadline(*seconds);
    }
    if (unlimitedByDefault) return Deadline(std::nullopt);
    // The extra time stretches the default only: upgrade passes 300 and gets 330 seconds, snapshot
    // passes 0 and gets 30.
    return Deadline(kDefaultSeconds + extraSeconds);
}

// Returns 0 when the options and the word count fit, otherwise the usage error's status. Both word
// limits are inclusive.
int checkArguments(CommandContext& context, const std::set<std::string>& options, size_t minWords,
                   size_t maxWords) {
    const std::string wrong = context.args.onlyOptions(options);
    if (!wrong.empty()) return context.console.usageError(wrong);
    const size_t words = context.args.words().size();
    if (words < minWords)
        return context.console.usageError("'" + context.args.command() + "' needs more arguments");
    // Index maxWords is the first word too many: with a limit of 2 and three words, words()[2] is
    // named.
    if (words > maxWords)
        return context.console.usageError("unexpected argument '" + context.args.words()[maxWords] +
                                          "'");
    return 0;
}

int openRecorder(CommandContext& context, RecorderConnection& connection,
                 const Deadline& deadline) {
    ServerSession::Settings settings;
    if (int status = resolveTarget(context, &settings)) return status;
    // A name that does not resolve fails here, quietly: the connection would
    // write the resolver's text to standard error beside the failure line.
    sockaddr_in address{};
    if (!Zu::resolveIPv4(settings.host.c_str(), settings.port, SOCK_STREAM, &address, nullptr)) {
        // The name is empty when the target came from --host, so the message then shows the host.
        return context.console.fail(RecorderConnection::connectFailedLine(
            settings.name.empty() ? settings.host : settings.name));
    }
    std::string reason;
    if (!connection.open(settings, deadline, &reason)) return context.console.fail(reason);
    return 0;
}

int checkOutput(CommandContext& context, const std::string& path) {
    if (const int refusal = Zu::SafeFile::writeRefusal(path))
        return context.console.fail("Cannot write '" + path +
                                    "': " + Zu::SafeFile::errorText(refusal));
    return 0;
}

std::string saveFailure(const std::string& path, int error) {
    return "Failed to save file '" + path + "': " + Zu::SafeFile::errorText(error);
}

int checkModel(CommandContext& context, RecorderConnection& connection) {
    if (connection.session().counts().known) return 0;
    char text[64];
    snprintf(text, sizeof text, protocol::text::kUnsupportedModel,
             int(connection.session().serverInfo().modelCode));
    std::string line = connection.reportLine(text);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    connection.close();
    return context.console.fail(line);
}

// The channel counts from 1 here, while the configuration counts from 0, so camera 1 is looked up
// as 0.
int checkCamera(CommandContext& context, RecorderConnection& connection, int channel,
                bool needPicture) {
    const int cameras = connection.session().cameraCount();
    const std::string camera = "Camera " + std::to_string(channel);
    if (channel < 1 || channel > cameras)
        return context.console.fail(
            connection.reportLine("has no camera " + std::to_string(channel)));
    // Callers that need no picture are content with a camera that exists, even if it is disabled
    // or hidden.
    if (!needPicture) return 0;
    const DVR::Config config = connection.command().configuration();
    if (!config.camera(channel - 1)->enable)
        return context.console.fail(connection.reportLine(camera + " is disabled"));
    // Hiding is set per user, so the answer depends on the login of this session.
    if (config.users.isChannelHidden(connection.session().settings().userName, channel - 1))
        return context.console.fail(connection.reportLine(camera + " is hidden"));
    return 0;
}
