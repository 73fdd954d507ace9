/*
 * Fills a form from a server record and lets the dialog close with OK only after the entries have
 * passed a fixed series of checks. The OK button leads to tryAccept(), which takes a fresh
 * record() from the widgets, warns about the first problem and otherwise accepts. The record
 * passed in is not modified; the caller fetches the result with record() after acceptance.
 */
#include "shell/CServerItemDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/Prompt.h"

namespace {

// The longest user name or password the recorder's login can carry.
constexpr int kMaxLoginField = 19;

// The accessible name is set here because the visible label is a separate widget, created later by
// the form layout.
QLineEdit* field(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(name);
    return edit;
}

}  // namespace

// The name is copied before any editing, so that tryAccept() can tell a renamed entry from an
// unchanged one. nameTaken may be an empty function, which turns the duplicate check off.
CServerItemDlg::CServerItemDlg(Mode mode, const model::ServerRecord& record,
                               std::function<bool(const std::string&)> nameTaken, QWidget* parent)
    : QDialog(parent),
      mode_(mode),
      originalName_(record.name),
      nameTaken_(std::move(nameTaken)) {
    setWindowTitle(QStringLiteral("Server Item"));
    setAccessibleName(QStringLiteral("Server Item"));
    name_ = field(this, QStringLiteral("Name"));
    address_ = field(this, QStringLiteral("Address"));
    port_ = new QSpinBox(this);
    port_->setAccessibleName(QStringLiteral("Port"));
    // A recorder's command port: 5000 unless the entry says otherwise.
    port_->setRange(1, 65535);
    user_ = field(this, QStringLiteral("User"));
    password_ = field(this, QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    autoConnect_ = new QCheckBox(QStringLiteral("Auto Connect"), this);
    autoConnect_->setAccessibleName(QStringLiteral("Auto Connect"));

    name_->setText(QString::fromStdString(record.name));
    address_->setText(QString::fromStdString(record.host));
    // A port of 0 or less counts as not given and shows 5000. The range must be set before this
    // line: a spin box starts with a maximum of 99 and would cut 5000 down to that.
    port_->setValue(record.port > 0 ? record.port : 5000);
    user_->setText(QString::fromStdString(record.userName));
    password_->setText(QString::fromStdString(record.password));
    autoConnect_->setChecked(record.autoConnect);

    auto* form = new QFormLayout;
    // The letter after each ampersand is the keyboard shortcut to the field. They differ from row
    // to row (N, A, O, U, W), so one key press reaches exactly one field.
    form->addRow(QStringLiteral("&Name"), name_);
    form->addRow(QStringLiteral("&Address"), address_);
    form->addRow(QStringLiteral("P&ort"), port_);
    form->addRow(QStringLiteral("&User"), user_);
    form->addRow(QStringLiteral("Pass&word"), password_);
    form->addRow(QString(), autoConnect_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    // Connected to tryAccept() rather than accept(), otherwise the dialog would close with
    // unchecked entries.
    connect(buttons, &QDialogButtonBox::accepted, this, &CServerItemDlg::tryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(340);
}

// Reads the widgets at the moment of the call, so it also works while the dialog is open. Texts
// are not trimmed: a single blank counts as a name.
model::ServerRecord CServerItemDlg::record() const {
    model::ServerRecord r;
    r.name = name_->text().toStdString();
    r.host = address_->text().toStdString();
    r.port = port_->value();
    r.userName = user_->text().toStdString();
    r.password = password_->text().toStdString();
    r.autoConnect = autoConnect_->isChecked();
    return r;
}

// The order of the checks decides which message appears when several entries are wrong, since the
// first failure returns.
void CServerItemDlg::tryAccept() {
    const model::ServerRecord r = record();
    // Returns nothing, which lets each check below warn and leave in one return statement. A null
    // focus leaves the focus where it was.
    auto refuse = [this](const QString& text, QWidget* focus) {
        Prompt::current().warn(this, text);
        if (focus) focus->setFocus();
    };
    if (r.name.empty()) return refuse(QStringLiteral("Empty name"), name_);
    if (r.host.empty()) return refuse(QStringLiteral("Empty address"), address_);
    if (r.userName.empty()) return refuse(QStringLiteral("Empty user"), user_);
    if (r.password.empty()) return refuse(QStringLiteral("Empty password"), password_);
    if (r.port == 0) return refuse(QStringLiteral("Empty port"), port_);
    // When modifying, keeping "A" as "A" skips the duplicate check, while changing "A" to "B" runs
    // it. When adding, it runs for whatever name was typed.
    const bool nameChanged = mode_ == Mode::kAdd || r.name != originalName_;
    if (nameChanged && nameTaken_ && nameTaken_(r.name))
        return refuse(QStringLiteral("Already exist servername."), nullptr);
    // The recorder's login carries at most 19 characters of each.
    if (r.userName.size() > static_cast<size_t>(kMaxLoginField))
        return refuse(QStringLiteral("The user name may have at most 19 characters."), user_);
    // The limit itself is allowed: 19 plain letters pass, 20 are refused.
    if (r.password.size() > static_cast<size_t>(kMaxLoginField))
        return refuse(QStringLiteral("The password may have at most 19 characters."), password_);
    // An empty string from validate() means no objection. It runs last, so the field checks above
    // get to give their own message and focus first.
    const std::string problem = model::ServerRegistry::validate(r);
    if (!problem.empty()) return refuse(QString::fromStdString(problem), nullptr);
    accept();
}
