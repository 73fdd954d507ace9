// The setup library's three exports. This one source is built twice: as
// kelp (VEYRA_SETUP_GROUP 1, recorders of models 1 to 3) and kelp2
// (VEYRA_SETUP_GROUP 2, models 4 to 9). Everything but the exports is hidden.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <mutex>

#include "setup/CSetupDialog.h"

#ifndef VEYRA_SETUP_GROUP
#error VEYRA_SETUP_GROUP must be 1 (kelp) or 2 (kelp2)
#endif

#define VEYRA_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The dialog of the running `show`, for `disconnect` from any thread.
std::mutex g_lock;
setup::CSetupDialog* g_dialog = nullptr;  // guarded by g_lock

QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

}  // namespace

VEYRA_SETUP_EXPORT int name(void) {
    return VEYRA_SETUP_GROUP;
}

// Runs the editor modally on the host's application object (never one of its
// own) and returns when it closes: 1 when the document was written, 0 when
// the user cancelled or the setup was disconnected, -1 when it cannot run
// (no application, not the user-interface thread, already running).
VEYRA_SETUP_EXPORT int show(const char* host, const char* user, const char*, const char* configPath,
                            int modelCode, int variant, int deviceWord) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() || !configPath) return -1;
    setup::CSetupDialog::Arguments a;
    a.group = VEYRA_SETUP_GROUP == 1 ? setup::LibraryGroup::kKelp : setup::LibraryGroup::kKelp2;
    a.host = text(host);
    a.user = text(user);
    a.path = configPath;
    a.model = modelCode;
    a.variant = variant;
    a.deviceWord = deviceWord;
    int result = 0;
    {
        setup::CSetupDialog dialog(a, QApplication::activeWindow());
        {
            std::lock_guard<std::mutex> guard(g_lock);
            if (g_dialog) return -1;
            g_dialog = &dialog;
        }
        result = dialog.exec() == QDialog::Accepted ? 1 : 0;
        std::lock_guard<std::mutex> guard(g_lock);
        g_dialog = nullptr;
    }
    // Nothing of this library may be left to run once the host unloads it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

// Closes a running editor soon, as if cancelled: queued to the dialog on its
// own thread, so it may be called from any thread.
VEYRA_SETUP_EXPORT void disconnect(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_dialog) QMetaObject::invokeMethod(g_dialog, "reject", Qt::QueuedConnection);
}
