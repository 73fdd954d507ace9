#include "foundation/ProcessMemory.h"

#include <malloc.h>

namespace Zu {

void initProcessMemory() {
    // A fixed threshold also ends the C library's raising of it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

}  // namespace Zu
