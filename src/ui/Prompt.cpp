/*
 * Routes questions and messages to one replaceable prompt, held in a single pointer for the whole
 * program, and falls back to modal message boxes while that pointer is null. The four box methods
 * differ only in the icon, buttons and default button they hand to one helper.
 */
#include "ui/Prompt.h"

#include <QMessageBox>

namespace {

Prompt* installed = nullptr;

int runBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, QStringLiteral("Veyra"), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setAccessibleName(QStringLiteral("Veyra"));
    box.setAccessibleDescription(text);
    // Wide enough for its title in a window manager's title bar.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 260px; }"));
    return box.exec();
}

}  // namespace

Prompt& Prompt::current() {
    // Built at the first call and kept until the program ends, so the reference stays good.
    static MessageBoxPrompt boxes;
    return installed ? *installed : boxes;
}

// The caller keeps the prompt alive until another one, or null, takes its place.
void Prompt::install(Prompt* prompt) { installed = prompt; }

void MessageBoxPrompt::inform(QWidget* parent, const QString& text) {
    runBox(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompt::warn(QWidget* parent, const QString& text) {
    runBox(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

Prompt::Answer MessageBoxPrompt::ask(QWidget* parent, const QString& text) {
    // Escape gives No, the box's only rejecting button.
    return runBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::No) == QMessageBox::Yes
               ? Answer::kYes
               : Answer::kNo;
}

Prompt::Answer MessageBoxPrompt::askYesFirst(QWidget* parent, const QString& text) {
    return runBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes
               ? Answer::kYes
               : Answer::kNo;
}
