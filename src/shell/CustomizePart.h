#pragma once

class AppSettings;
class CMainFrame;

// The keyboard shortcuts of the main window's commands: "&Customize..." in
// the Tools menu opens the dialog that edits them, and the user's choices,
// kept in the settings, are applied at start. Installed after every part
// that adds commands to the menus.
void installCustomize(CMainFrame& frame, AppSettings& settings);
