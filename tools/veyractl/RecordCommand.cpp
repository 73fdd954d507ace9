// veyractl record (placeholder until the media pipeline is in place).
#include "Commands.h"

int runRecord(CommandContext& context) {
    return context.console.fail("record is not available yet");
}
