#pragma once

// What a search view holds of the playback that feeds its panes (the search
// part makes it). The view owns it and ends it before anything of the view
// goes: ending it stops playback and waits until no frame is being handed to
// the view any more. User-interface thread.
class SearchPlayback {
  public:
    virtual ~SearchPlayback() = default;
    // Sound may be switched on: playback runs forward and is not paused.
    virtual bool soundAllowed() const = 0;
    // The view's audio pane changed (-1 none).
    virtual void audioPaneChanged(int paneIndex) = 0;
};
