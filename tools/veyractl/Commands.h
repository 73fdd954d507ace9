#pragma once

#include <optional>
#include <set>
#include <string>

#include "CommandLine.h"
#include "Console.h"
#include "Deadline.h"
#include "protocol/ServerSession.h"

// What every sub-command gets: the command line and the console. Each
// returns the exit status: 0 success, 1 failure (one line on standard error),
// 2 usage error.
struct CommandContext {
    const CommandLine& args;
    Console& console;
};

int runInfo(CommandContext& context);
int runSnapshot(CommandContext& context);
int runRecord(CommandContext& context);
int runExport(CommandContext& context);
int runEvents(CommandContext& context);
int runDiscover(CommandContext& context);
int runConfig(CommandContext& context);
int runAlarm(CommandContext& context);
int runPtz(CommandContext& context);
int runServers(CommandContext& context);
int runBackup(CommandContext& context);
int runUpgrade(CommandContext& context);

class RecorderConnection;

// Usage checks: only `options` (and the global ones), and from `minWords` to
// `maxWords` words after the sub-command. 0, or the exit status after the
// usage was printed.
int checkArguments(CommandContext& context, const std::set<std::string>& options, size_t minWords,
                   size_t maxWords);

// Resolves the recorder (resolveTarget) and connects to it within the
// deadline. 0, or the exit status after the reason was printed.
int openRecorder(CommandContext& context, RecorderConnection& connection, const Deadline& deadline);

// 0 when `path` may be written: it is new or a regular file. A symbolic
// link (never written through), a folder or a pipe: the exit status after
// "Cannot write 'PATH': it is a symbolic link" was printed. Checked before
// connecting, so that nothing is asked of the recorder for an output that
// cannot be made.
int checkOutput(CommandContext& context, const std::string& path);

// "Failed to save file 'PATH': why" for a write that failed with `error`.
std::string saveFailure(const std::string& path, int error);

// 0 when the recorder's model code is one whose cameras and alarms are known;
// otherwise the exit status after "[NAME] Unsupported Model N" was printed.
int checkModel(CommandContext& context, RecorderConnection& connection);

// 0 when camera `channel` (1-based) exists on the connected recorder and, with
// `needPicture`, is enabled and not hidden from the user; otherwise the exit
// status after the reason was printed.
int checkCamera(CommandContext& context, RecorderConnection& connection, int channel,
                bool needPicture);

// The recorder to connect to: --server NAME from serverList.ini in the working
// directory, or --host H [--port P] --user U [--password PW]. 0 with *out
// set, or the exit status after the reason was printed.
int resolveTarget(CommandContext& context, ServerSession::Settings* out);

// The --password option; "-" reads it as a line of standard input, so that it
// does not show in the process list.
std::string passwordOption(const CommandLine& args);

// The overall limit: --timeout, else 30 seconds plus `extraSeconds`; none when
// `unlimitedByDefault` and no --timeout was given. Empty after a usage error
// was printed (*status holds the exit status).
std::optional<Deadline> makeDeadline(CommandContext& context, double extraSeconds,
                                     bool unlimitedByDefault, int* status);
