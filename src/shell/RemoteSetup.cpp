/*
 * Lets a model's own setup library edit a recorder's configuration and carries the result back
 * over the command connection. run() goes straight through: find and load the library, write a
 * copy of the document to a temporary file, show the library's window, read the file back,
 * compare, ask and send. Events are still handled while that window or a question is open, so the
 * entry is looked up again after each of them. library_ and aborted_ link run() with
 * onRecorderNotice, which can break into an open setup.
 */
#include "shell/RemoteSetup.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "config/Config.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "model/ImageAdjustRestore.h"
#include "shell/ServerCommands.h"
#include "model/SetupAbort.h"
#include "model/SetupArguments.h"
#include "model/SetupLibrary.h"
#include "model/SetupLibraryChoice.h"
#include "model/SetupTempFile.h"
#include "ui/Prompt.h"

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Forgets the loaded library when the flow leaves, whichever way.
class LibraryMark {
  public:
    LibraryMark(model::SetupLibrary*& slot, model::SetupLibrary* library) : slot_(slot) {
        slot_ = library;
    }
    ~LibraryMark() { slot_ = nullptr; }
    LibraryMark(const LibraryMark&) = delete;
    LibraryMark& operator=(const LibraryMark&) = delete;

  private:
    model::SetupLibrary*& slot_;
};

}  // namespace

RemoteSetup::RemoteSetup(CMainFrame& frame)
    : QObject(&frame), frame_(frame), programFolder_(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("remoteSetup"));
    connect(&frame_.controller(), &ConnectionController::recorderNotice, this,
            [this](int id, int eventClass, int code, const QString&) {
                onRecorderNotice(id, eventClass, code);
            });
}

RemoteSetup::~RemoteSetup() = default;

void RemoteSetup::onRecorderNotice(int, int eventClass, int code) {
    // A notice from any server ends the setup that is open. The notice
    // arrived as a queued call, so the library is told on this thread.
    if (!model::isSetupAbortNotice(eventClass, code) || !library_ || !library_->hasDisconnect())
        return;
    // Set before the library is told, so that run() finds it once show returns. A library without
    // a disconnect function is turned away above, and its setup goes on to the read-back.
    aborted_ = true;
    library_->callDisconnect();
}

void RemoteSetup::run(int entryId) {
    // The command can arrive again while the library's window or a prompt is handling events; the
    // second call is dropped, whichever server it names.
    if (running_) return;
    ConnectionController& c = frame_.controller();
    model::ServerEntry* e = c.entry(entryId);
    if (!e || !e->hasCommandConnection()) return;
    if (c.isUpgrading(*e)) {
        Prompt::current().warn(&frame_, QStringLiteral("This server is upgrading."));
        return;
    }
    const protocol::ServerInfo info = e->session().serverInfo();
    const std::string path =
        model::SetupLibraryChoice::locate(QFile::encodeName(programFolder_).toStdString(),
                                          info.modelCode);
    if (path.empty()) return;

    running_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } runningGuard{running_};

    model::SetupLibrary library;
    std::string error;
    if (!library.load(path, &error)) {
        std::printf("RemoteSetup::run '%s' not loaded: %s\n", path.c_str(), error.c_str());
        Prompt::current().warn(&frame_, QStringLiteral("Failed to load %1").arg(fromStd(path)));
        return;
    }
    // Declared after `library`, so it is destroyed first: on an early return library_ is null
    // before the object it points to goes.
    LibraryMark mark(library_, &library);
    library.callName();
    if (!library.hasShow()) return;

    // The video system the recorder reported at login goes into the
    // connection's document; the library edits a copy of it.
    SocketClient* command = e->session().command();
    if (!command) return;
    DVR::Config copy = command->setVideoType(info.videoStandard);
    std::string text;
    model::SetupTempFile file;
    if (copy.saveText(&text) != DVR::Config::kSaved ||
        !file.create(model::SetupTempFile::temporaryFolder(), text, &error)) {
        Prompt::current().warn(&frame_,
                               QStringLiteral("The configuration of '%1' cannot be handed to the "
                                              "setup library.")
                                   .arg(fromStd(e->name())));
        return;
    }

    // Clears an abort left by an earlier setup; the flag is a member and is reset nowhere else.
    aborted_ = false;
    e = c.entry(entryId);
    if (!e) return;
    std::string message;
    if (!DVR::checkPermission(copy.users, e->record().userName, DVR::UserTable::kPermissionSetup,
                              &message)) {
        if (!message.empty()) Prompt::current().warn(&frame_, fromStd(message));
        return;
    }
    // Copied now because the entry may be gone when the name is needed for the warning after show.
    const std::string serverName = e->name();
    const model::SetupArguments arguments =
        model::SetupArguments::make(e->record(), info, file.path());

    // While the library's window is open the connections go on: note when
    // this entry's connection ends or the entry goes.
    bool lost = false;
    // `lost` is only ever set, not cleared: a server that drops and logs in again while the window
    // is open still counts as lost, so the edit does not go out on the new connection.
    auto watchEntry = [&c, &lost, entryId](int id) {
        if (id != entryId) return;
        model::ServerEntry* now = c.entry(entryId);
        if (!now || !now->isLoggedIn()) lost = true;
    };
    const QMetaObject::Connection watches[] = {
        connect(&c, &ConnectionController::entryReleased, this,
                [&lost, entryId](int id) {
                    if (id == entryId) lost = true;
                }),
        connect(&c, &ConnectionController::entryRemoved, this,
                [&lost, entryId](int id) {
                    if (id == entryId) lost = true;
                }),
        connect(&c, &ConnectionController::entryStateChanged, this, watchEntry),
    };
    library.show(arguments);
    // The handlers refer to `lost`, a local of this call, while their receiver outlives it, so
    // they must be cut before run() returns. From here on liveCommand reads the connection's state
    // itself.
    for (const QMetaObject::Connection& w : watches)
        disconnect(w);
    // The prompts below handle events too; with the slot empty, a notice that arrives then no
    // longer calls into the library.
    library_ = nullptr;
    if (aborted_) return;

    // Read back. A file that cannot be read, or lacks its end marker, leaves
    // the copy as it was.
    DVR::Config edited = copy;
    edited.load(file.path());
    file.remove();

    auto liveCommand = [&]() -> SocketClient* {
        model::ServerEntry* now = lost ? nullptr : c.entry(entryId);
        SocketClient* client = now ? now->session().command() : nullptr;
        return client && client->isLoggedIn() ? client : nullptr;
    };
    auto tellNotSent = [&] {
        Prompt::current().warn(&frame_,
                               QStringLiteral("The connection to '%1' ended during the setup; the "
                                              "configuration was not sent.")
                                   .arg(fromStd(serverName)));
    };
    command = liveCommand();
    if (!command) {
        // When the file came back unedited nothing is lost with the connection, so the user is not
        // told.
        if (!edited.equals(copy)) tellNotSent();
        return;
    }
    // Fetched anew instead of reusing `copy`, so that the question and the restores below are
    // measured against what the connection holds now.
    const DVR::Config stored = command->configuration();
    if (edited.equals(stored)) return;

    // Return keeps the edit.
    const Prompt::Answer answer = Prompt::current().askYesFirst(
        &frame_, QStringLiteral("Config. was changed!\r\nDo you want to save?"));
    // The question ran an event loop of its own: look again.
    command = liveCommand();
    if (!command) {
        tellNotSent();
        return;
    }
    if (answer == Prompt::Answer::kYes) {
        // The connection's own document changes when the recorder sends it again.
        if (!command->sendConfiguration(edited))
            Prompt::current().warn(&frame_, QStringLiteral("Failed to change config"));
        return;
    }
    // Any answer other than yes ends here: the edited document is dropped, and only the image
    // adjustments worked out from the two documents are sent, one request at a time.
    for (const model::ImageAdjustRequest& r : model::imageAdjustRestores(edited, stored))
        command->sendImageAdjust(r.channel, r.saturation, r.contrast, r.brightness);
}

void installRemoteSetup(CMainFrame& frame) {
    // The main window is the parent and deletes the object, so the hook can hold a plain pointer.
    // Enabling is updated after the hook is filled.
    auto* setup = new RemoteSetup(frame);
    ServerCommands& commands = frame.serverCommands();
    commands.onSetup = [setup](int entryId) { setup->run(entryId); };
    commands.updateEnabling();
}
