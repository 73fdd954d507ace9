/*
 * Holds the one decode mutex, built thread-safely on first use.
 */
#include "media/DecodeLock.h"

namespace media {

DecodeMutex& decodeLock() {
    static DecodeMutex lock;
    return lock;
}

}  // namespace media
