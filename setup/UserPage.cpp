/*
 * Edits the user table with a list of users on one side and the details of the selected one on the
 * other. A list row number is also the user's slot in config_.users, and the edit handlers go
 * through slot(), which gives -1 when there is no user to edit. Changes are written at once; since
 * setUser takes ID, password and rights together, each handler passes back the current values of
 * the parts it does not change. Users are neither added nor removed here.
 */
#include "setup/UserPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "setup/FieldValidator.h"

namespace setup {

namespace {

using Users = DVR::UserTable;

// Login names and passwords travel in 19-character fields.
constexpr int kLoginTextMax = 19;

// Builds the suffix for a list entry: both rights give " (Setup, Search)" and neither gives an
// empty string. Other bits are ignored.
QString rightsText(int permission) {
    QStringList rights;
    if (permission & Users::kPermissionSetup) rights << QStringLiteral("Setup");
    if (permission & Users::kPermissionSearch) rights << QStringLiteral("Search");
    return rights.isEmpty() ? QString()
                            : QStringLiteral(" (%1)").arg(rights.join(QStringLiteral(", ")));
}

}  // namespace

UserPage::UserPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Users"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("userList"));
    list_->setAccessibleName(QStringLiteral("Users"));
    list_->setMinimumWidth(200);
    body->addWidget(list_);

    auto* details = new QWidget(this);
    auto* form = new QFormLayout(details);
    form->setContentsMargins(0, 0, 0, 0);
    id_ = new QLineEdit(details);
    id_->setObjectName(QStringLiteral("userId"));
    id_->setMaxLength(kLoginTextMax);
    // Takes the printable ASCII characters from 0x21 to 0x7E, which leaves out the blank at 0x20.
    // An empty field counts as unfinished and can still occur, so commitId has to test the text
    // again.
    id_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x21-\\x7E]{1,%1}").arg(kLoginTextMax)), id_));
    id_->setToolTip(QStringLiteral("1 to %1 characters without blanks").arg(kLoginTextMax));
    addRow(form, QStringLiteral("&ID"), id_);
    idNote_ = new QLabel(details);
    idNote_->setObjectName(QStringLiteral("userIdNote"));
    form->addRow(idNote_);
    password_ = new QLineEdit(details);
    password_->setObjectName(QStringLiteral("userPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(kLoginTextMax);
    FieldRule rule;
    rule.kind = FieldKind::kPassword;
    rule.count = kLoginTextMax;
    password_->setValidator(new FieldValidator(rule, password_));
    addRow(form, QStringLiteral("&Password"), password_);
    setup_ = new QCheckBox(QStringLiteral("&Setup right"), details);
    setup_->setObjectName(QStringLiteral("userSetup"));
    setup_->setAccessibleName(QStringLiteral("Setup right"));
    form->addRow(setup_);
    search_ = new QCheckBox(QStringLiteral("Searc&h right"), details);
    search_->setObjectName(QStringLiteral("userSearch"));
    search_->setAccessibleName(QStringLiteral("Search right"));
    form->addRow(search_);

    auto* hiddenBox = new QGroupBox(QStringLiteral("Hidden channels"), details);
    hiddenBox->setAccessibleName(QStringLiteral("Hidden channels"));
    auto* hiddenGrid = new QGridLayout(hiddenBox);
    // Taking the smaller count keeps each ch within the channels of the user table, even if the
    // profile has more cameras.
    const int cameras = std::min(profile.cameras, int(Users::kChannels));
    for (int ch = 0; ch < cameras; ++ch) {
        auto* box = new QCheckBox(QStringLiteral("Camera %1").arg(ch + 1), hiddenBox);
        box->setAccessibleName(QStringLiteral("Hide camera %1").arg(ch + 1));
        box->setObjectName(QStringLiteral("hidden%1").arg(ch + 1));
        // Four boxes to a row: camera 6 has ch 5 and lands in row 1, column 1, counted from 0.
        hiddenGrid->addWidget(box, ch / 4, ch % 4);
        // The slot is looked up when the box is toggled, so the same box serves whichever user is
        // selected then.
        connect(box, &QCheckBox::toggled, this, [this, ch](bool on) {
            if (slot() >= 0) config_.users.setHidden(slot(), ch, on);
        });
        hidden_.push_back(box);
    }
    form->addRow(hiddenBox);
    body->addWidget(details, 1);

    connect(list_, &QListWidget::currentRowChanged, this, [this] { showSlot(); });
    connect(id_, &QLineEdit::textChanged, this, [this] { commitId(); });
    // The list does not show passwords, so unlike the other handlers that call setUser this one
    // needs no refreshItem.
    connect(password_, &QLineEdit::textChanged, this, [this] {
        const int s = slot();
        if (s < 0 || !password_->hasAcceptableInput()) return;
        Users& u = config_.users;
        u.setUser(s, u.id(s), password_->text().toStdString(), u.permission(s));
    });
    connect(setup_, &QCheckBox::toggled, this,
            [this](bool on) { setRight(Users::kPermissionSetup, on); });
    connect(search_, &QCheckBox::toggled, this,
            [this](bool on) { setRight(Users::kPermissionSearch, on); });
}

// The row is checked against the table as well as the list, so a row past the last user also gives
// -1.
int UserPage::slot() const {
    const int row = list_->currentRow();
    return row >= 0 && row < config_.users.userCount() ? row : -1;
}

void UserPage::refreshItem(int s) {
    if (QListWidgetItem* item = list_->item(s)) {
        const Users& u = config_.users;
        item->setText(QString::fromStdString(u.id(s)) + rightsText(u.permission(s)));
    }
}

// Rebuilds the list and keeps the selected row where possible. If row 5 was selected and three
// users are left, min(5, 2) selects row 2. With no users it is min(0, -1), and -1 selects nothing.
void UserPage::present(int, const QString&) {
    const Users& u = config_.users;
    const int keep = std::max(0, list_->currentRow());
    // Clearing and selecting would each emit currentRowChanged and run showSlot on a half-built
    // list. The signals are held back and showSlot is called once at the end.
    quietly(list_, [&](QListWidget* w) {
        w->clear();
        for (int s = 0; s < u.userCount(); ++s) {
            // The item must exist before refreshItem can find it and give it its text.
            w->addItem(QString());
            refreshItem(s);
        }
        w->setCurrentRow(std::min(keep, u.userCount() - 1));
    });
    showSlot();
}

// Shows the selected user, or blank and unchecked controls when there is none. Everything is set
// quietly, because the change handlers would otherwise take the loaded values for edits and write
// them to the table.
void UserPage::showSlot() {
    const int s = slot();
    const Users& u = config_.users;
    idNote_->clear();
    quietly(id_, [&](QLineEdit* w) {
        w->setText(s >= 0 ? QString::fromStdString(u.id(s)) : QString());
    });
    quietly(password_, [&](QLineEdit* w) {
        w->setText(s >= 0 ? QString::fromStdString(u.password(s)) : QString());
    });
    const int permission = s >= 0 ? u.permission(s) : 0;
    quietly(setup_, [&](QCheckBox* w) { w->setChecked(permission & Users::kPermissionSetup); });
    quietly(search_, [&](QCheckBox* w) { w->setChecked(permission & Users::kPermissionSearch); });
    for (size_t ch = 0; ch < hidden_.size(); ++ch)
        quietly(hidden_[ch], [&](QCheckBox* w) { w->setChecked(s >= 0 && u.hidden(s, int(ch))); });
}

// Runs at each change of the ID field, so typing bob stores b, bo and bob in turn, provided that
// each is free. Text that is refused stays in the field with a note, while the table keeps the
// last ID it took.
void UserPage::commitId() {
    const int s = slot();
    if (s < 0) return;
    Users& u = config_.users;
    const std::string id = id_->text().toStdString();
    if (!id_->hasAcceptableInput()) {
        idNote_->setText(
            QStringLiteral("An ID needs 1 to %1 characters without blanks.").arg(kLoginTextMax));
        return;
    }
    const int other = u.find(id);
    // find may return the user's own slot, for example when the stored ID is typed again; that is
    // no conflict.
    if (other >= 0 && other != s) {
        idNote_->setText(QStringLiteral("Another user has this ID."));
        return;
    }
    idNote_->clear();
    u.setUser(s, id, u.password(s), u.permission(s));
    refreshItem(s);
}

// Changes one right and keeps the others: with rights 3, clearing bit 2 gives 3 & ~2 = 1, and
// setting it again gives 1 | 2 = 3. The list entry is refreshed because it names the rights.
void UserPage::setRight(int bit, bool on) {
    const int s = slot();
    if (s < 0) return;
    Users& u = config_.users;
    const int permission = on ? (u.permission(s) | bit) : (u.permission(s) & ~bit);
    u.setUser(s, u.id(s), u.password(s), permission);
    refreshItem(s);
}

}  // namespace setup
