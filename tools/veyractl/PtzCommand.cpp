// veyractl ptz: one PTZ command to a camera; a move runs for --seconds and is
// always followed by a stop.
#include <string>

#include "Commands.h"
#include "RecorderConnection.h"

namespace {

enum class PtzKind { Stop, Move, Preset, Tour };

struct PtzName {
    const char* name;
    uint8_t code;
    PtzKind kind;
};

// The PTZ pane's buttons and their command codes.
constexpr PtzName kNames[] = {
    {"stop", 1, PtzKind::Stop},
    {"up", 2, PtzKind::Move},
    {"down", 3, PtzKind::Move},
    {"left", 4, PtzKind::Move},
    {"right", 5, PtzKind::Move},
    {"up-left", 6, PtzKind::Move},
    {"down-left", 7, PtzKind::Move},
    {"up-right", 8, PtzKind::Move},
    {"down-right", 9, PtzKind::Move},
    {"zoom-in", 10, PtzKind::Move},
    {"zoom-out", 11, PtzKind::Move},
    {"focus-near", 12, PtzKind::Move},
    {"focus-far", 13, PtzKind::Move},
    {"iris-open", 14, PtzKind::Move},
    {"iris-close", 15, PtzKind::Move},
    {"preset-set", 20, PtzKind::Preset},
    {"preset-clear", 21, PtzKind::Preset},
    {"preset-go", 22, PtzKind::Preset},
    {"tour-start", 29, PtzKind::Tour},
    {"tour-stop", 30, PtzKind::Tour},
};

constexpr int kDefaultSpeed = 60;  // the pane's starting speed
constexpr double kDefaultMoveSeconds = 1;
constexpr double kAnswerSeconds = 2;  // for the recorder's answers before closing

const PtzName* findName(const std::string& name) {
    for (const PtzName& n : kNames)
        if (name == n.name) return &n;
    return nullptr;
}

}  // namespace

int runPtz(CommandContext& context) {
    if (int status = checkArguments(context, {"channel", "command", "value", "seconds"}, 0, 0))
        return status;
    std::string error;
    if (!context.args.has("channel") || !context.args.has("command"))
        return context.console.usageError("'ptz' needs --channel N and --command NAME");
    const auto channel = context.args.number("channel", 1, 16, 1, &error);
    if (!channel) return context.console.usageError(error);
    const PtzName* command = findName(context.args.text("command"));
    if (!command)
        return context.console.usageError("unknown PTZ command '" + context.args.text("command") +
                                          "'");
    if (context.args.has("seconds") && command->kind != PtzKind::Move)
        return context.console.usageError("--seconds goes with a move");
    if (context.args.has("value") && command->kind == PtzKind::Stop)
        return context.console.usageError("'stop' takes no --value");
    if (command->kind == PtzKind::Preset && !context.args.has("value"))
        return context.console.usageError("a preset command needs --value (the preset number)");
    std::optional<long long> value;
    switch (command->kind) {
        case PtzKind::Move:
            value = context.args.number("value", 10, 100, kDefaultSpeed, &error);
            break;
        case PtzKind::Preset:
            value = context.args.number("value", 1, 128, 1, &error);
            break;
        case PtzKind::Tour:
            value = context.args.number("value", 1, 255, 1, &error);
            break;
        case PtzKind::Stop:
            value = 0;
            break;
    }
    if (!value) return context.console.usageError(error);
    const auto seconds = context.args.seconds("seconds", 3600, kDefaultMoveSeconds, &error);
    if (!seconds) return context.console.usageError(error);

    int status = 0;
    auto deadline =
        makeDeadline(context, command->kind == PtzKind::Move ? *seconds : 0, false, &status);
    if (!deadline) return status;
    RecorderConnection connection;
    if ((status = openRecorder(context, connection, *deadline))) return status;
    if ((status = checkCamera(context, connection, int(*channel), false))) return status;

    ServerSession& session = connection.session();
    const uint8_t wireChannel = uint8_t(*channel - 1);
    const std::string sendFailed = connection.reportLine("Failed to send the PTZ command");
    int written = 0;
    // The recorder answers every request. Closing the connection while an
    // answer is still unread resets it, and the recorder may then drop a
    // request it has not read yet (the last stop, too): wait for the answers
    // first, a little beyond the overall limit and Ctrl-C.
    auto finish = [&](int exitStatus, const std::string& reason) {
        const Deadline answers(kAnswerSeconds);
        connection.waitUntil([&] { return connection.ptzReplies() >= written; }, answers, false);
        connection.close();
        return exitStatus == 0 ? 0 : context.console.fail(reason);
    };
    if (command->kind != PtzKind::Move) {
        // A preset or tour value goes into data byte 0; a stop is sent alone.
        const bool sent = session.ptzMove(wireChannel, command->code, uint8_t(*value), 0, &written);
        return finish(sent ? 0 : 1, sendFailed);
    }

    if (!session.ptzMove(wireChannel, command->code, 0, uint8_t(*value), &written)) {
        session.ptzMove(wireChannel, 1, 0, 0, &written);
        return finish(1, sendFailed);
    }
    // The move runs until --seconds, Ctrl-C or the overall limit; whichever
    // ends it, a stop follows.
    const Deadline moving(*seconds);
    const auto wait = connection.waitUntil([&] { return moving.expired(); }, *deadline);
    const bool stopped = session.ptzMove(wireChannel, 1, 0, 0, &written);
    if (wait == RecorderConnection::Wait::Expired || wait == RecorderConnection::Wait::Ended)
        return finish(1, connection.reasonFor(wait, *deadline));
    return finish(stopped ? 0 : 1, sendFailed);
}
