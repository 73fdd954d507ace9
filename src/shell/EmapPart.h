#pragma once

class CMainFrame;

// The e-maps: the "Map" command in the View menu and the toolbar, the "Map"
// dock's map list, and the connections' signals that the map frames follow.
void installEmap(CMainFrame& frame);
