/*
 * Fills the fields from the remembered values and lets admin_ decide whether a login is right; the
 * dialog itself compares nothing. The Login button and the automatic login both run login(), so a
 * remembered password passes the same check as a typed one. The dialog is accepted only from
 * there, and a failed attempt leaves it open for another.
 */
#include "shell/CLoginDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Prompt.h"
#include "ui/Style.h"

CLoginDlg::CLoginDlg(model::LoginValues& values, QWidget* parent)
    : QDialog(parent), admin_(values) {
    setWindowTitle(QStringLiteral("Veyra"));
    setAccessibleName(QStringLiteral("Veyra login"));
    setWindowIcon(ui::icon(QStringLiteral("veyra")));
    user_ = new QLineEdit(this);
    user_->setAccessibleName(QStringLiteral("User name"));
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setAccessibleName(QStringLiteral("Password"));
    remember_ = new QCheckBox(QStringLiteral("Remember password"), this);
    remember_->setAccessibleName(QStringLiteral("Remember password"));

    auto* form = new QFormLayout;
    auto* userLabel = new QLabel(QStringLiteral("&User name"), this);
    userLabel->setBuddy(user_);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password"), this);
    passwordLabel->setBuddy(password_);
    form->addRow(userLabel, user_);
    form->addRow(passwordLabel, password_);
    form->addRow(QString(), remember_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* loginButton = buttons->addButton(QStringLiteral("Login"), QDialogButtonBox::AcceptRole);
    loginButton->setAccessibleName(QStringLiteral("Login"));
    loginButton->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Connected to login() and not to accept(), so that the dialog closes only after the check has
    // passed.
    connect(loginButton, &QPushButton::clicked, this, &CLoginDlg::login);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(320);

    const model::AdminLogin::Start start = admin_.start();
    user_->setText(QString::fromStdString(start.user));
    password_->setText(QString::fromStdString(start.password));
    remember_->setChecked(start.remember);
    // Only noted here; exec() acts on it once the caller runs the dialog.
    autoLogin_ = start.autoLogin;
    (start.user.empty() ? user_ : password_)->setFocus();
}

// The automatic attempt is made before the dialog is shown. QDialog::exec() clears the result when
// it begins, so an Accepted already reached has to be returned here, or the dialog would open and
// wait after a good login. When the attempt fails, login() has shown its message and the dialog
// opens as usual.
int CLoginDlg::exec() {
    if (autoLogin_) {
        login();
        if (result() == QDialog::Accepted) return QDialog::Accepted;
    }
    return QDialog::exec();
}

// On failure the outcome also says which field is to be corrected. If that is the user name, the
// typed password is kept and the cursor goes to the name; if it is the password, that field is
// emptied first.
void CLoginDlg::login() {
    const model::AdminLogin::Outcome outcome = admin_.login(
        user_->text().toStdString(), password_->text().toStdString(), remember_->isChecked());
    if (outcome.ok) {
        accept();
        return;
    }
    Prompt::current().warn(this, QString::fromStdString(outcome.message));
    // A wrong password is typed anew, not appended to.
    if (outcome.focus == model::AdminLogin::Field::kPassword) password_->clear();
    (outcome.focus == model::AdminLogin::Field::kUser ? user_ : password_)->setFocus();
}
