#pragma once

class CMainFrame;

// The control room's docks: the event list (fed from the connection threads
// through its own queue), the alarm outputs of the selected server, the PTZ
// pad for the selected pane's camera and the properties of whatever is
// selected; and the emergency calls' captions and layouts in the live views.
void installEvents(CMainFrame& frame);
