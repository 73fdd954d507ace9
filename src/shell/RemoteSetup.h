#pragma once

#include <QObject>
#include <QString>

class CMainFrame;

namespace model {
class SetupLibrary;
}

// The Setup command: hands a copy of the recorder's configuration document to
// the setup library of its model as a temporary file, lets the library's own
// modal interface edit it, reads it back and, when the user agrees, sends it
// to the recorder (type 7) — or, when the user does not save, puts back the
// image adjustments the library may have tried live (type 101).
//
// While the library's `show` runs, the user-interface thread keeps handling
// queued calls: a recorder's abort notice (class 1, codes 200, 300, 112, 700,
// from any server) then calls the library's `disconnect`, and that setup ends
// without reading the file back. The server entry is looked up again by id
// after `show` returns; when it has gone or its connection ended meanwhile,
// nothing is sent.
//
// Threads: user-interface thread only.
class RemoteSetup : public QObject {
    Q_OBJECT

  public:
    static constexpr int kCommandId = 32803;

    explicit RemoteSetup(CMainFrame& frame);
    ~RemoteSetup() override;

    // The folder from which the setup libraries are looked for (see
    // SetupLibraryChoice): the program's own (from /proc/self/exe) unless set
    // (tests).
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    const QString& programFolder() const { return programFolder_; }

    // The Setup command for a server entry.
    void run(int entryId);
    // A library is loaded (from loading until its `show` returned).
    bool isLibraryLoaded() const { return library_ != nullptr; }

  private:
    void onRecorderNotice(int entryId, int eventClass, int code);

    CMainFrame& frame_;
    QString programFolder_;
    model::SetupLibrary* library_ = nullptr;  // the loaded library, owned by run()
    bool aborted_ = false;                    // disconnect was called during show
    bool running_ = false;
};

// Creates the flow and fills the Setup command's hook.
void installRemoteSetup(CMainFrame& frame);
