#pragma once

class CMainFrame;

// Network backup and firmware upgrade in the main window: the Backup and
// Upgrade commands of the server list open their dialogs for the selected
// server; upgrade results that arrive while no dialog waits for them end the
// connections of that address (the recorder restarts).
void installMaintenance(CMainFrame& frame);
