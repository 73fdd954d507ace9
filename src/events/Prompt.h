#pragma once

#include <QString>
#include <functional>

class QWidget;

// How the event, alarm, PTZ and properties panes speak to the user: through
// hooks that the main window replaces with its own prompt, and that tests
// replace with recorders. Without a hook the panes use plain message boxes
// and file dialogs over themselves.
namespace events {

enum class PromptKind { Information, Warning };

// Shows `text` (plain text: it may carry recorder-supplied names).
using Prompt = std::function<void(PromptKind kind, const QString& text)>;

// Asks for the file to save to, with the dialog title and the proposed file
// name; an empty result cancels. The chooser asks before a file is replaced.
using SavePathChooser = std::function<QString(const QString& title, const QString& proposedName)>;

// The default hooks over `parent`.
void showMessageBox(QWidget* parent, PromptKind kind, const QString& text);
QString chooseSavePath(QWidget* parent, const QString& title, const QString& proposedName,
                       const QString& filter);

}  // namespace events
