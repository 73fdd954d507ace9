#pragma once

#include "dvrsim/Connection.h"

namespace dvrsim {

// The backup connection: after its login it waits; the answers to backup
// requests of the command connection (types 140 and 142) are sent on it.
class BackupSession : public Connection {
  public:
    BackupSession(Recorder& recorder, int fd);
    ~BackupSession() override;

  protected:
    void serve() override;  // the connection's thread
};

}  // namespace dvrsim
