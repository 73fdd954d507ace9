#pragma once

class CMainFrame;

// Search and playback in the main window: the Search command opens a
// server's search view (one per server) and attaches the "Search" dock's
// pane to it; the pane's calendar and time bar are filled from the recorder's
// replies, its buttons drive the view's playback; the "Clock" dock shows the
// playback clock of the active search view (else the PC's time). Closing the
// view, or the server disconnecting, ends its search.
void installSearch(CMainFrame& frame);
