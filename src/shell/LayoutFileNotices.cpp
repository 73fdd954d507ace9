/*
 * Turns two signals, a default layout applied and a view created, into warnings about layout files
 * that fail. Both handlers report each outcome to the shared told_ under the file's path, and only
 * a failure it lets through goes on to tell(), which queues the message box.
 */
#include "shell/LayoutFileNotices.h"

#include <QPointer>
#include <QTimer>

#include "display/CPaneLayoutMgr.h"
#include "display/CVeyraPane.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "ui/Prompt.h"

LayoutFileNotices::LayoutFileNotices(CMainFrame& frame) : QObject(&frame), frame_(frame) {
    connect(&frame.controller(), &ConnectionController::defaultLayoutApplied, this,
            &LayoutFileNotices::defaultLayoutApplied);
    connect(&frame, &CMainFrame::viewCreated, this, &LayoutFileNotices::viewCreated);
}

void LayoutFileNotices::defaultLayoutApplied(const QString& path, const QString& error) {
    const std::string key = path.toStdString();
    if (error.isEmpty()) {
        told_.succeeded(key);
        return;
    }
    if (!told_.failed(key)) return;
    // "Failed to open '<path>'" names the file; the format errors do not.
    const QString text = error.trimmed();
    // A text without the path gets it on a second line: "Bad header" for a.txt becomes "Bad
    // header", then 'a.txt' in quotes.
    tell(text.contains(path) ? text : QStringLiteral("%1\n'%2'").arg(text, path));
}

void LayoutFileNotices::viewCreated(int slot) {
    CVeyraPane* view = frame_.viewTable().view(slot);
    if (!view) return;
    const std::string key = frame_.customLayoutsFile();
    const std::string& error = view->customLayouts().readError();
    if (error.empty())
        told_.succeeded(key);
    else if (told_.failed(key))
        tell(QString::fromStdString(error));
}

void LayoutFileNotices::tell(const QString& text) {
    // After the event that brought it (a view being made, a connect) is done.
    QPointer<CMainFrame> frame(&frame_);
    // Bound to this object, so a notice still pending when it is destroyed is dropped.
    QTimer::singleShot(0, this, [frame, text] {
        if (frame && !frame->isClosing()) Prompt::current().warn(frame, text);
    });
}
