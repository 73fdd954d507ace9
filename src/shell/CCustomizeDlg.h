#pragma once

#include <QDialog>
#include <QString>

#include "model/ShortcutTable.h"

class QKeySequenceEdit;
class QPushButton;
class QTreeWidget;

// "Customize": the keyboard shortcuts of the window's commands. The list
// shows every command (menu and name) with its shortcut; a sequence pressed
// into the key field is given to the chosen command with "Assign", "Remove"
// takes its shortcut away and "Reset All" brings back the program's own. A
// sequence that another command holds is refused with a message naming that
// command. Only OK keeps the changes (the caller applies table()).
class CCustomizeDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CCustomizeDlg(model::ShortcutTable table, QWidget* parent = nullptr);

    const model::ShortcutTable& table() const { return table_; }
    QTreeWidget* list() const { return list_; }
    QKeySequenceEdit* keyEdit() const { return key_; }
    QPushButton* assignButton() const { return assign_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* resetButton() const { return reset_; }
    // Chooses the command's row (false when there is none).
    bool selectCommand(const QString& id);

  private:
    QString chosen() const;
    void assignKey(const QString& portable);
    void refill();
    void updateButtons();

    model::ShortcutTable table_;
    QTreeWidget* list_ = nullptr;
    QKeySequenceEdit* key_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* reset_ = nullptr;
};
