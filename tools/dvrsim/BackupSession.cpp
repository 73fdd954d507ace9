#include "dvrsim/BackupSession.h"

#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"

namespace dvrsim {

BackupSession::BackupSession(Recorder& recorder, int fd)
    : Connection(recorder, ConnKind::Backup, fd) {}

BackupSession::~BackupSession() {
    stop();
    wait();
}

void BackupSession::serve() {
    const std::shared_ptr<SessionGroup> group = loginSecondary();
    if (!group) return;
    while (!isStopRequested() && !group->ended()) {
        const int ready = waitInput(100);
        if (ready < 0) return;
        if (ready > 0) {
            unexpectedInput();
            return;
        }
    }
}

}  // namespace dvrsim
