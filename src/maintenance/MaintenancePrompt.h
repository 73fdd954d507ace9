#pragma once

#include <QString>
#include <functional>

class QWidget;

// How the maintenance dialogs ask and tell: message boxes and the file and
// folder choosers, replaceable as a whole (the main window hands in its own
// prompt; tests answer without any window). Each is called on the
// user-interface thread and may run a modal loop.
struct MaintenancePrompt {
    // A message box with the text (plain text: it may carry a recorder's name).
    std::function<void(const QString& text)> message;
    // Yes/No; true for Yes.
    std::function<bool(const QString& text)> question;
    // A folder, starting at `start`; empty when cancelled.
    std::function<QString(const QString& title, const QString& start)> chooseFolder;
    // An existing file, starting at `start`; empty when cancelled.
    std::function<QString(const QString& title, const QString& start)> chooseFile;

    // QMessageBox and QFileDialog over `parent`, titled with its window title.
    static MaintenancePrompt standard(QWidget* parent);
    // Every empty member filled from standard(parent).
    MaintenancePrompt completed(QWidget* parent) const;
};
