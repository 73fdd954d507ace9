/*
 * Shows one section of the configuration as a three-column table and lets the user edit the value
 * column in place. The rows come from RecordTable and are kept in rows_, while the table's items
 * hold display text only. For column 1 the delegate picks an editor by the row's rule, loads it
 * from rows_ and hands the result to RecordPage::setValue, which writes the document and then
 * refreshes rows_ and the cells. Table row numbers and indexes into rows_ must stay equal, because
 * the delegate finds its row by index.row().
 */
#include "setup/RecordPage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "setup/FieldValidator.h"

namespace setup {

namespace {

// Gives the text of a cell, which can differ from the stored value. A switch reads Off for "0" and
// On for anything else, as setEditorData also treats it. A password shows the same eight bullets
// whatever its length, and an empty one shows nothing.
QString shown(const RecordRow& row) {
    const QString value = QString::fromStdString(row.value);
    switch (row.rule.kind) {
        case FieldKind::kSwitch:
            return row.value == "0" ? QStringLiteral("Off") : QStringLiteral("On");
        case FieldKind::kChoice:
            return QString::fromStdString(FieldRules::choiceLabel(row.rule, row.value));
        case FieldKind::kPassword:
            return row.value.empty() ? QString() : QStringLiteral("••••••••");
        default:
            return value;
    }
}

// Editors by the key's rule: a spin box over its range, a list of its
// choices, or a line edit whose validator refuses what the rule does not take.
class ValueDelegate : public QStyledItemDelegate {
  public:
    // The page is made the parent because an item view does not take ownership of its delegate.
    explicit ValueDelegate(RecordPage& page) : QStyledItemDelegate(&page), page_(page) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const RecordRow& row = page_.rows().at(size_t(index.row()));
        const FieldRule& rule = row.rule;
        const QString name = QString::fromStdString(row.key);
        QWidget* editor = nullptr;
        switch (rule.kind) {
            case FieldKind::kInteger: {
                auto* spin = new QSpinBox(parent);
                // The limits are clamped as long long before the cast to int: a maximum of
                // 4294967295 becomes 2147483647 instead of being cut to an unrelated number.
                spin->setRange(int(std::max<long long>(rule.min, INT_MIN)),
                               int(std::min<long long>(rule.max, INT_MAX)));
                editor = spin;
                break;
            }
            case FieldKind::kSwitch: {
                auto* combo = new QComboBox(parent);
                // The label is what the user sees and the item data is the stored text;
                // setModelData reads back the data, so labels can change without touching the
                // document.
                combo->addItem(QStringLiteral("Off"), QStringLiteral("0"));
                combo->addItem(QStringLiteral("On"), QStringLiteral("1"));
                editor = combo;
                break;
            }
            case FieldKind::kChoice: {
                auto* combo = new QComboBox(parent);
                for (const auto& c : rule.choices)
                    combo->addItem(QString::fromStdString(c.second),
                                   QString::fromStdString(c.first));
                editor = combo;
                break;
            }
            default: {
                auto* edit = new QLineEdit(parent);
                // The editor owns the validator, so both go together when the view deletes the
                // editor.
                edit->setValidator(new FieldValidator(rule, edit));
                if (rule.kind == FieldKind::kPassword) edit->setEchoMode(QLineEdit::Password);
                editor = edit;
                break;
            }
        }
        editor->setAccessibleName(name);
        return editor;
    }

    // Loads the editor from rows_ and not from the table's item, whose text may be a label such as
    // Off or the password bullets.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const RecordRow& row = page_.rows().at(size_t(index.row()));
        const QString value = QString::fromStdString(row.value);
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // A stored value outside the range is shown as it is.
            const int v = value.toInt();
            // With a rule of 1 to 10 and a stored 25 the box runs from 1 to 25. Without this,
            // setValue would clamp to 10 and committing the editor would write 10.
            spin->setRange(std::min(spin->minimum(), v), std::max(spin->maximum(), v));
            spin->setValue(v);
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString v = row.rule.kind == FieldKind::kSwitch
                                  ? (value == QLatin1String("0") ? value : QStringLiteral("1"))
                                  : value;
            int i = combo->findData(v);
            if (i < 0) {
                // A value the document holds outside the choices stays selectable.
                combo->addItem(value, value);
                i = combo->count() - 1;
            }
            combo->setCurrentIndex(i);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(value);
        }
    }

    // Passes the new value to RecordPage::setValue and leaves the model alone. The inherited
    // version would put the raw text into the cell, a password included, without the document
    // being asked.
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        QString value;
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            value = QString::number(spin->value());
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            value = combo->currentData().toString();
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // A line edit can be left while its text is still incomplete; such text is dropped and
            // the row keeps its old value.
            if (!edit->hasAcceptableInput()) return;
            value = edit->text();
        }
        const RecordRow& row = page_.rows().at(size_t(index.row()));
        if (value.toStdString() == row.value) return;
        // setValue may replace rows_, which would leave the row reference above dangling, so
        // nothing may use it after this call.
        page_.setValue(index.row(), value);
    }

  private:
    RecordPage& page_;
};

}  // namespace

// Builds the table without rows; they arrive when present names a section.
RecordPage::RecordPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Record"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("recordTable"));
    table_->setAccessibleName(QStringLiteral("Keys"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Key"), QStringLiteral("Value"), QStringLiteral("Range")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Only the value column needs the delegate, since fill leaves the editable flag off the items
    // of the other two.
    table_->setItemDelegateForColumn(1, new ValueDelegate(*this));
    layout->addWidget(table_, 1);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("recordNote"));
    note_->setWordWrap(true);
    layout->addWidget(note_);
}

// The section name alone chooses the record. It must be stored before fill, which reads it, and
// the note is cleared so that a refusal from the previous record does not stay on screen.
void RecordPage::present(int, const QString& section) {
    section_ = section;
    setHeading(QStringLiteral("Record %1").arg(section));
    note_->clear();
    fill();
}

// Reads the section afresh and rebuilds every item. If RecordTable returns nothing, as it does for
// a section it does not edit, the table ends up with no rows.
void RecordPage::fill() {
    rows_ = RecordTable::rows(config_, section_.toStdString());
    table_->setRowCount(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RecordRow& row = rows_[i];
        auto* key = new QTableWidgetItem(QString::fromStdString(row.key));
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* value = new QTableWidgetItem(shown(row));
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        // A screen reader hears the key together with the value; the text goes through shown, so a
        // password stays as bullets here too.
        value->setData(Qt::AccessibleTextRole,
                       QStringLiteral("%1: %2").arg(key->text(), shown(row)));
        auto* range = new QTableWidgetItem(QString::fromStdString(FieldRules::rangeText(row.rule)));
        range->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The table takes ownership of the items and deletes those they replace, so repeated calls
        // do not pile up old ones.
        table_->setItem(int(i), 0, key);
        table_->setItem(int(i), 1, value);
        table_->setItem(int(i), 2, range);
    }
    if (!rows_.empty() && !table_->currentItem()) table_->setCurrentCell(0, 1);
}

// A refusal leaves rows_ and the cells as they were and puts the reason in the note; the next
// success clears it.
bool RecordPage::setValue(int row, const QString& value) {
    if (row < 0 || size_t(row) >= rows_.size()) return false;
    std::string why;
    if (!RecordTable::set(&config_, section_.toStdString(), rows_[size_t(row)].key,
                          value.toStdString(), &why)) {
        note_->setText(
            QStringLiteral("%1 not changed: %2")
                .arg(QString::fromStdString(rows_[size_t(row)].key), QString::fromStdString(why)));
        return false;
    }
    note_->clear();
    // The library may have corrected the value as it read it back; the keys
    // stay the same, so the rows are updated in place.
    std::vector<RecordRow> now = RecordTable::rows(config_, section_.toStdString());
    // Updating in place needs equal row counts. The value is already in the document at this
    // point, so the result is true either way.
    if (now.size() != rows_.size()) return true;
    rows_ = std::move(now);
    // Every row is refreshed, not just the edited one, because the whole document was read back.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (QTableWidgetItem* item = table_->item(int(i), 1)) {
            item->setText(shown(rows_[i]));
            item->setData(Qt::AccessibleTextRole,
                          QStringLiteral("%1: %2").arg(QString::fromStdString(rows_[i].key),
                                                       shown(rows_[i])));
        }
    return true;
}

}  // namespace setup
