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
    while (!isStopRequested() && !group->ended())
        if (!idle(100)) return;
}

}  // namespace dvrsim
