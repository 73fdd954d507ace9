// veyractl snapshot (placeholder until the media pipeline is in place).
#include "Commands.h"

int runSnapshot(CommandContext& context) {
    return context.console.fail("snapshot is not available yet");
}
