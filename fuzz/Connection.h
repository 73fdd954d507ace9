#pragma once

#include <cstring>

#include "FuzzSupport.h"

// Plays an input as the recorder's side of one connection: the client
// connects to the loopback peer, gets the input's bytes and then the end of
// the stream, and must close its side within the limit. A client that does
// not connect or does not end is a finding.
namespace fuzz {

constexpr int kConnectionLimitMs = 5000;

// Touches the first and last byte of a buffer a hook was handed, so that the
// sanitizer sees a pointer or a length that is wrong.
inline void touch(const void* p, size_t n) {
    if (!n) return;
    if (!p) fail("a hook was handed a length without bytes");
    const auto* b = static_cast<const uint8_t*>(p);
    volatile uint8_t sum = b[0] ^ b[n - 1];
    (void)sum;
}

// `connect()` starts the client (towards 127.0.0.1 at `port`) and gives true
// when it began; `join()` waits for its end.
template <class Connect, class Join>
void playConnection(const uint8_t* data, size_t size, Connect connect, Join join) {
    LoopbackPeer& peer = LoopbackPeer::instance();
    if (!connect(peer.port())) fail("the client did not start");
    int fd = peer.accept(kConnectionLimitMs);
    if (fd < 0) fail("the client did not connect");
    if (!playAndWaitClosed(fd, data, size, kConnectionLimitMs))
        fail("the connection did not end after the recorder closed");
    join();
}

}  // namespace fuzz
