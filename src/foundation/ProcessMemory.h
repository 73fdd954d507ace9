#pragma once

namespace Zu {

// The memory settings of a program that runs for days; its main calls this
// once, before it starts any thread.
//
// Blocks of 256 KiB and more (every connection's receive buffers: 1 MiB for
// the command connection, about 400 KiB for the live one, 500 KiB for the
// event one) are mapped on their own and given back to the system when they
// are freed. Left to itself, the C library raises that limit to the largest
// block freed so far, after which these buffers come from the heap of the
// thread that made them and stay there: a client that reconnects recorders
// for hours then grows without holding more.
void initProcessMemory();

}  // namespace Zu
