/*
 * Edits a private copy of the shortcut table: the buttons change table_ first and the list is then
 * rebuilt from it, so the rows hold no state of their own. Each row carries its command's id, and
 * that id is the link from the chosen row back to the table for assigning a key, for enabling the
 * buttons and for keeping the choice across a rebuild. Keys travel as portable text and become
 * native text only for display. The caller's own table stays as it was, whichever way the dialog
 * ends.
 */
#include "shell/CCustomizeDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Prompt.h"

namespace {

// Holds the command's id on column 0 of a row; the visible texts are never used to find a command.
constexpr int kIdRole = Qt::UserRole;

// A sequence as the user reads it ("Ctrl+M"); "" for none.
QString shown(const std::string& portable) {
    // Portable text reads the same on every platform, native text does not (macOS shows symbols),
    // so the result is for the eye only and must not go back into the table.
    return QKeySequence(QString::fromStdString(portable), QKeySequence::PortableText)
        .toString(QKeySequence::NativeText);
}

}  // namespace

CCustomizeDlg::CCustomizeDlg(model::ShortcutTable table, QWidget* parent)
    : QDialog(parent), table_(std::move(table)) {
    setWindowTitle(QStringLiteral("Customize"));
    setAccessibleName(QStringLiteral("Customize"));

    list_ = new QTreeWidget(this);
    list_->setAccessibleName(QStringLiteral("Commands"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    // With the last section stretched, the header would set the width of column 1 itself and the
    // 150 pixels below would not hold.
    list_->header()->setStretchLastSection(false);
    list_->header()->resizeSection(1, 150);

    auto* keyLabel = new QLabel(QStringLiteral("&New shortcut:"), this);
    key_ = new QKeySequenceEdit(this);
    key_->setAccessibleName(QStringLiteral("New shortcut"));
    keyLabel->setBuddy(key_);
    assign_ = new QPushButton(QStringLiteral("&Assign"), this);
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    reset_ = new QPushButton(QStringLiteral("Reset A&ll"), this);
    for (QPushButton* b : {assign_, remove_, reset_}) {
        // A copy, because remove() changes the string in place: the button keeps "&Assign" with
        // its Alt key while a screen reader gets "Assign".
        QString name = b->text();
        b->setAccessibleName(name.remove(QLatin1Char('&')));
        // Push buttons in a dialog are auto-default, so Enter could press one and change a
        // shortcut unasked.
        b->setAutoDefault(false);
    }
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(key_, 1);
    keyRow->addWidget(assign_);
    keyRow->addWidget(remove_);
    keyRow->addWidget(reset_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Keyboard shortcuts of the commands:"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(keyRow);
    layout->addWidget(buttons);
    resize(720, 560);

    // A sequence pressed for one command is dropped when another row is chosen, so Assign cannot
    // give it to the wrong one. Rebuilding the list chooses the row again and so clears the field
    // too.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        key_->clear();
        updateButtons();
    });
    connect(key_, &QKeySequenceEdit::keySequenceChanged, this, &CCustomizeDlg::updateButtons);
    connect(assign_, &QPushButton::clicked, this,
            [this] { assignKey(key_->keySequence().toString(QKeySequence::PortableText)); });
    // Removing is assigning the empty sequence; both go through assignKey().
    connect(remove_, &QPushButton::clicked, this, [this] { assignKey(QString()); });
    connect(reset_, &QPushButton::clicked, this, [this] {
        table_.resetAll();
        refill();
    });
    refill();
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    updateButtons();
}

// Ids are compared exactly; on a miss the current row stays chosen.
bool CCustomizeDlg::selectCommand(const QString& id) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->data(0, kIdRole).toString() == id) {
            list_->setCurrentItem(list_->topLevelItem(i));
            return true;
        }
    return false;
}

// An empty string means that no row is current, as during the first refill().
QString CCustomizeDlg::chosen() const {
    QTreeWidgetItem* item = list_->currentItem();
    return item ? item->data(0, kIdRole).toString() : QString();
}

// The table decides. When it refuses, holder names the command that has the key, and the list and
// the key field stay as they are. When it accepts, the field is emptied and the rows are rebuilt.
void CCustomizeDlg::assignKey(const QString& portable) {
    const QString id = chosen();
    if (id.isEmpty()) return;
    std::string holder;
    if (!table_.assign(id.toStdString(), portable.toStdString(), &holder)) {
        Prompt::current().warn(this, QStringLiteral("'%1' is already the shortcut of '%2'. Remove it there first.")
                                         .arg(shown(portable.toStdString()), QString::fromStdString(holder)));
        return;
    }
    key_->clear();
    refill();
}

void CCustomizeDlg::refill() {
    // Read before clear(), which deletes the items and with them the current row.
    const QString current = chosen();
    list_->clear();
    for (const model::ShortcutTable::Command& c : table_.commands()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(c.text));
        item->setToolTip(0, item->text(0));
        item->setText(1, shown(c.key));
        item->setData(0, kIdRole, QString::fromStdString(c.id));
        // A removed shortcut counts as a choice as well: with the default "Ctrl+M" and an empty
        // key the two differ.
        if (c.key != c.defaultKey) {
            QFont bold = item->font(1);
            bold.setBold(true);
            item->setFont(1, bold);  // the user's choice
        }
    }
    if (!current.isEmpty()) selectCommand(current);
    updateButtons();
}

// With a command that has "Ctrl+M" and an empty key field, Assign is off and Remove is on. A
// command not found in the table turns both off.
void CCustomizeDlg::updateButtons() {
    const model::ShortcutTable::Command* c = table_.find(chosen().toStdString());
    assign_->setEnabled(c && !key_->keySequence().isEmpty());
    remove_->setEnabled(c && !c->key.empty());
}
