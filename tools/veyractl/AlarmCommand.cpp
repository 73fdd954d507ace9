// veyractl alarm: the states of the recorder's alarm inputs and outputs, and
// switching an output.
#include <algorithm>
#include <string>

#include "Commands.h"
#include "RecorderConnection.h"

namespace {

// The recorder reports one state per output (at most 4) and per input (at
// most 16) after the configuration document.
constexpr int kMaxOutputs = 4;
constexpr int kMaxInputs = 16;
constexpr double kStateWaitSeconds = 5;

// A negative state means that the recorder has not reported one yet.
const char* stateText(int state) {
    return state < 0 ? "unknown" : state ? "on" : "off";
}

}  // namespace

// Checks the arguments before connecting, then waits for the states, switches the output if asked
// and prints the states last, so the listing shows the result of the switch.
int runAlarm(CommandContext& context) {
    if (int status = checkArguments(context, {"output"}, 0, 1)) return status;
    std::string error;
    const bool set = context.args.has("output");
    // Without --output the default of 1 is returned, so the plain listing passes this check too;
    // `set` tells the two cases apart.
    const auto output = context.args.number("output", 1, kMaxOutputs, 1, &error);
    if (!output) return context.console.usageError(error);
    bool on = false;
    if (set) {
        const std::string word = context.args.words().empty() ? "" : context.args.words()[0];
        if (word != "on" && word != "off")
            return context.console.usageError("--output N needs on or off");
        on = word == "on";
    } else if (!context.args.words().empty()) {
        return context.console.usageError("on or off goes with --output N");
    }
    int status = 0;
    auto deadline = makeDeadline(context, 0, false, &status);
    if (!deadline) return status;
    RecorderConnection connection;
    if ((status = openRecorder(context, connection, *deadline))) return status;
    if ((status = checkModel(context, connection))) return status;

    const protocol::ModelCounts counts = connection.session().counts();
    const int outputs = std::min(counts.alarmOutputs, kMaxOutputs);
    const int inputs = std::min(counts.alarmInputs, kMaxInputs);
    // Looks just at the inputs and outputs the model has, since the others might stay unknown; a
    // model with none is complete at once.
    auto allKnown = [&] {
        const auto states = connection.alarmStates();
        for (int i = 0; i < outputs; ++i)
            if (states.outputs[size_t(i)] < 0) return false;
        for (int i = 0; i < inputs; ++i)
            if (states.inputs[size_t(i)] < 0) return false;
        return true;
    };
    // States that do not arrive soon show as unknown.
    const Deadline stateWait(
        std::min(kStateWaitSeconds, deadline->limited() ? deadline->seconds() : kStateWaitSeconds));
    // Expiry of the short wait also counts as Done, so missing states do not fail the command; the
    // overall deadline or a lost connection does.
    auto wait = connection.waitUntil([&] { return allKnown() || stateWait.expired(); }, *deadline);
    if (wait != RecorderConnection::Wait::Done)
        return context.console.fail(connection.reasonFor(wait, *deadline));

    if (set) {
        const int index = int(*output) - 1;
        // The option check allows up to 4, but the model's count is known only after login:
        // --output 4 on a model with 2 outputs gives index 3 and ends here.
        if (index >= outputs) {
            return context.console.fail(
                connection.reportLine("has no alarm output " + std::to_string(*output)));
        }
        // The wait below takes a state of 0 or more as the confirmation, so the old state has to
        // be dropped before the request goes out.
        connection.forgetOutput(index);
        if (!connection.command().sendAlarmOutSet(uint8_t(index), on))
            return context.console.fail(
                connection.reportLine("Failed to send the alarm output request"));
        // The recorder confirms with the output's new state; a set reply
        // whose result is 0 says it did not switch.
        wait = connection.waitUntil(
            [&] {
                // Element 0 of the result is the 0-based output and element 2 the outcome; a
                // result for another output is ignored.
                const auto result = connection.alarmSetResult();
                if (result && (*result)[0] == index && (*result)[2] == 0) return true;
                return connection.alarmStates().outputs[size_t(index)] >= 0;
            },
            *deadline);
        if (wait != RecorderConnection::Wait::Done)
            return context.console.fail(connection.reasonFor(wait, *deadline));
        // After a refusal the state may still be -1, which matches neither 1 nor 0, so a refused
        // "off" is reported as well.
        if (connection.alarmStates().outputs[size_t(index)] != (on ? 1 : 0))
            return context.console.fail(
                connection.reportLine("Alarm output " + std::to_string(*output) +
                                      " was not switched " + (on ? "on" : "off")));
    }
    // Taken before the connection closes; the text below is built from this copy.
    const auto states = connection.alarmStates();
    connection.close();
    std::string out;
    for (int i = 0; i < inputs; ++i)
        out += "input " + std::to_string(i + 1) + ": " + stateText(states.inputs[size_t(i)]) + "\n";
    for (int i = 0; i < outputs; ++i)
        out +=
            "output " + std::to_string(i + 1) + ": " + stateText(states.outputs[size_t(i)]) + "\n";
    if (!context.console.write(out)) return context.console.fail("Failed to write the output");
    return 0;
}
