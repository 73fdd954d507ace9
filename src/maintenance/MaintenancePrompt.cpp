/*
 * Builds the set of question and chooser callbacks from Qt's own dialogs, and fills the gaps in a
 * set supplied by a caller. completed() copies the caller's set and takes a missing callback from
 * standard(), so supplied ones are kept.
 */
#include "maintenance/MaintenancePrompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

MaintenancePrompt MaintenancePrompt::standard(QWidget* parent) {
    // The callbacks may be called after the widget is destroyed; the QPointer is null by then, and
    // the dialog opens without a parent.
    QPointer<QWidget> owner(parent);
    MaintenancePrompt p;
    p.message = [owner](const QString& text) {
        QMessageBox box(QMessageBox::Information, owner ? owner->windowTitle() : QString(), text,
                        QMessageBox::Ok, owner);
        // Left to guess, Qt could render a text that looks like HTML as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    p.question = [owner](const QString& text) {
        QMessageBox box(QMessageBox::Question, owner ? owner->windowTitle() : QString(), text,
                        QMessageBox::Yes | QMessageBox::No, owner);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    p.chooseFolder = [owner](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, title, start);
    };
    p.chooseFile = [owner](const QString& title, const QString& start) {
        return QFileDialog::getOpenFileName(owner, title, start);
    };
    return p;
}

MaintenancePrompt MaintenancePrompt::completed(QWidget* parent) const {
    MaintenancePrompt fallback = standard(parent);
    MaintenancePrompt p = *this;
    if (!p.message) p.message = fallback.message;
    if (!p.question) p.question = fallback.question;
    if (!p.chooseFolder) p.chooseFolder = fallback.chooseFolder;
    if (!p.chooseFile) p.chooseFile = fallback.chooseFile;
    return p;
}
