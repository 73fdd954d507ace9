#pragma once

#include <mutex>

// The process-wide decode lock. It guards the main window's table of views,
// the binding of cameras to panes (putting a camera into a pane, emptying and
// moving panes), the start and stop of AVI recording and the BMP capture.
// Decoding itself runs under each pane's own lock (PaneFramePath::lock), so
// panes decode in parallel. Lock order, outermost first: map frame lock,
// decode lock, a pane's own lock, read queue lock. The lock is re-entrant.
//
// AVI start and stop and the BMP capture take the decode lock and then the
// pane's lock, so that no frame is decoded into the pane or written to the
// file meanwhile and they see a whole picture.
namespace media {

using DecodeMutex = std::recursive_mutex;

DecodeMutex& decodeLock();

}  // namespace media
