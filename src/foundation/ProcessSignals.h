#pragma once

namespace Zu {

// The signal settings every program of the project starts with; its main
// calls this once, before it starts any thread.
//
// SIGPIPE and SIGXFSZ are ignored: a write to a pipe or socket whose reader
// has gone, or past the file-size limit (`ulimit -f`), then fails with EPIPE
// or EFBIG, which the writer reports (a recording ends, a settings file keeps
// its old contents), instead of ending the process.
void initProcessSignals();

}  // namespace Zu
