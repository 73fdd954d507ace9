#pragma once

#include <QString>
#include <QStringList>

class CVeyraPane;
class ViewContext;

namespace model {
class ServerEntry;
}

// The operations that put recorders' cameras into the panes of one view and
// take them out again, and the layout files that do it for the whole view
// (a section of "paneN = SERVER CHANNEL" lines). The camera items of the
// server entries follow every change.
//
// User-interface thread. The camera operations change pane bindings and
// camera items, which frame routing reads under the decode lock: their
// callers hold it around them (loadLayoutFile takes it itself).
class ViewCameras {
  public:
    // The flags a camera takes into a pane.
    struct PaneState {
        bool hidden = false;
        bool disabled = false;
        bool sound = false;
    };

    ViewCameras(CVeyraPane& view, ViewContext& context);

    // Puts the entry's camera `channel` into the pane. False when the pane
    // does not exist.
    bool putCamera(int paneIndex, model::ServerEntry& entry, int channel, const PaneState& state,
                   const QStringList& statusLines = {});
    // Empties the pane: stops the camera's live stream unless the pane is
    // disabled or a map video window still shows the camera; reports the
    // flags the pane had.
    PaneState emptyPane(int paneIndex);
    // Takes the camera out of the pane without stopping its stream (it moves
    // elsewhere); the flags and status lines it had.
    PaneState takeCamera(int paneIndex, QStringList* statusLines = nullptr);
    // Moves the camera of `fromPane` into `toPane` of `to` (no live request).
    void moveCamera(int fromPane, CVeyraPane& to, int toPane);

    // Loads a layout file: the layout, and the cameras of the servers it
    // names assigned to its panes (shown and requested at once when their
    // server is logged in). False with the reason in `error`.
    bool loadLayoutFile(const QString& path, QString* error);
    // False with the reason in *why (when given).
    bool saveLayoutFile(const QString& path, QString* why = nullptr) const;

    // The entry whose camera the pane shows, or null.
    model::ServerEntry* entryOfPane(int paneIndex) const;

  private:
    CVeyraPane& view_;
    ViewContext& context_;
};
