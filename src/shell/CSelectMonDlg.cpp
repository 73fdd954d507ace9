/*
 * Asks the user to pick one entry from a list and returns its position. The entries come from the
 * caller, so the position has meaning only against that same list.
 */
#include "shell/CSelectMonDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CSelectMonDlg::CSelectMonDlg(const QStringList& entries, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Monitor"));
    setAccessibleName(QStringLiteral("Select Monitor"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Monitor:"), this);
    list_ = new QComboBox(this);
    list_->setAccessibleName(QStringLiteral("Monitor"));
    list_->addItems(entries);
    list_->setCurrentIndex(0);
    label->setBuddy(list_);
    layout->addWidget(label);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    list_->setFocus();
}

// An empty list has no current entry and gives -1.
int CSelectMonDlg::chosen() const {
    return list_->currentIndex();
}

// Blocks in a modal loop until the dialog closes. Position 0 is a valid choice, so callers must
// test for a negative result, not for zero.
int CSelectMonDlg::choose(QWidget* parent, const QStringList& entries) {
    CSelectMonDlg dialog(entries, parent);
    if (dialog.exec() != QDialog::Accepted) return -1;
    return dialog.chosen();
}
