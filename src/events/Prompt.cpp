/*
 * Puts up the default modal dialogs, a message box and a save dialog; each call returns once the
 * user has closed it.
 */
#include "events/Prompt.h"

#include <QFileDialog>
#include <QMessageBox>

namespace events {

void showMessageBox(QWidget* parent, PromptKind kind, const QString& text) {
    QMessageBox box(kind == PromptKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Veyra"), text, QMessageBox::Ok, parent);
    // Otherwise Qt guesses the format, and a text with tags may show as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString chooseSavePath(QWidget* parent, const QString& title, const QString& proposedName,
                       const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, proposedName, filter);
}

}  // namespace events
