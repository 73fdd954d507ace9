#pragma once

#include <optional>

#include "events/PtzPad.h"

class CMainFrame;

// The camera the PTZ dock drives: the selected pane of the active live view
// when it shows a camera of a server with a command connection; otherwise the
// video window of the active map frame (its selected one, or its only one).
// The target's server is the entry's id as text. User-interface thread.
std::optional<events::PtzPad::Target> ptzTarget(CMainFrame& frame);
