#pragma once

#include <string>

class CVeyraPane;
class QMenu;
class QString;
class SoundOutput;
class ViewTable;

namespace model {
class ServerEntry;
struct PaneOptions;
}  // namespace model

// What a view needs from the program around it (the main window implements
// it): the server entries, the view table, the options, the data folder and
// the sound output. User-interface thread.
class ViewContext {
  public:
    virtual ~ViewContext() = default;

    virtual ViewTable& viewTable() = 0;
    // The entry with that id / exactly that name, or null.
    virtual model::ServerEntry* entryById(int id) = 0;
    virtual model::ServerEntry* entryByName(const std::string& name) = 0;

    virtual const model::PaneOptions& paneOptions() const = 0;
    // Changes the Deinterlace option and saves options.ini; false (reported
    // to the user by the caller) when the file cannot be written.
    virtual bool setDeinterlace(bool on) = 0;

    // The folder snapshots and recordings go to (the data folder), and the
    // custom layouts file ("pane.txt" in it).
    virtual std::string captureFolder() const = 0;
    virtual std::string customLayoutsFile() const = 0;

    virtual SoundOutput& soundOutput() = 0;
    // The main window's sound switch: sound of `viewSlot`'s audio pane on or
    // off (every "A" mark follows).
    virtual void setSound(int viewSlot, bool on) = 0;
    virtual bool soundOn() const = 0;
    virtual int soundView() const = 0;

    // A notice that needs no answer (a snapshot or a recording made): the
    // status bar and a notice over the views that goes by itself.
    virtual void notify(const QString& text) = 0;

    // Adds the main window's pane commands (dock toggles, caption switches)
    // to a view's context menu.
    virtual void fillPaneSubmenu(QMenu* menu) = 0;
    // Adds the commands of the parts for one pane of a view (the instant
    // replay of a live pane) to its context menu; by default none.
    virtual void extendPaneMenu(QMenu* /*menu*/, CVeyraPane& /*view*/, int /*paneIndex*/) {}
};
