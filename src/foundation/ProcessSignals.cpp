/*
 * Sets SIG_IGN for two signals process-wide; programs started through exec inherit it.
 */
#include "ProcessSignals.h"

#include <csignal>

namespace Zu {

void initProcessSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace Zu
