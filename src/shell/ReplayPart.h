#pragma once

class CMainFrame;

// Instant replay in the live views: a live pane's context menu "Replay last
// 10 s", "30 s" and "60 s" plays that camera's archive from that far back in
// the same pane, its caption showing "REPLAY" and the played time, until
// "Back to live" (also on the menu), the end of the recorder's archive, the
// camera leaving the pane, the server disconnecting or the view closing.
// The rest of the wall stays live.
void installReplay(CMainFrame& frame);
