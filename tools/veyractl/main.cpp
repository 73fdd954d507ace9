// veyractl: the recorders' client on the command line.
#include <cstdio>
#include <map>
#include <string>

#include "CommandLine.h"
#include "Commands.h"
#include "Console.h"
#include "Deadline.h"

int main(int argc, char** argv) {
    CommandLine args;
    std::string error;
    if (!args.parse(argc, argv, &error)) {
        fprintf(stderr, "veyractl: %s\n%s", error.c_str(), CommandLine::usage().c_str());
        return 2;
    }
    if (args.help()) {
        fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    }
    static const std::map<std::string, int (*)(CommandContext&)> kCommands = {
        {"info", runInfo},     {"snapshot", runSnapshot}, {"record", runRecord},
        {"events", runEvents}, {"discover", runDiscover}, {"config", runConfig},
        {"alarm", runAlarm},   {"ptz", runPtz},           {"servers", runServers},
        {"backup", runBackup}, {"upgrade", runUpgrade},   {"export", runExport},
    };
    auto it = kCommands.find(args.command());
    if (it == kCommands.end()) {
        fprintf(stderr, "veyractl: unknown command '%s'\n%s", args.command().c_str(),
                CommandLine::usage().c_str());
        return 2;
    }
    Deadline::installSignalHandlers();
    Console console(args.has("verbose"));
    CommandContext context{args, console};
    return it->second(context);
}
