// The login dialog, the options dialog and the server dialog, driven as a
// user would, with the message boxes answered by a scripted prompt.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "foundation/PasswordCipher.h"
#include "shell/AppSettings.h"
#include "shell/CLoginDlg.h"
#include "shell/COptionsDlg.h"
#include "shell/CServerItemDlg.h"
#include "support/qt/QtTestSupport.h"

namespace {

using veyra_qt_test::Folders;
using veyra_qt_test::ScriptedPrompt;

// Gives the stored form of a password, made by the same cipher the dialogs' results are checked
// against. Comparing two results relies on encode giving the same text for the same password.
// EXPECT_TRUE records a failed encode but does not stop the function, so it still returns what hex
// holds.
std::string encoded(const std::string& password) {
    std::string hex;
    EXPECT_TRUE(Zu::PasswordCipher::encode(password, &hex));
    return hex;
}

// Ends a dialog that would wait for the user.
void closeSoon(QDialog& dialog) {
    // Must be called before exec(), which blocks: the timer fires inside the dialog's own event
    // loop. Passing the dialog as context object drops the call if the dialog is destroyed within
    // the 50 ms, so the captured reference is not used after its end.
    QTimer::singleShot(50, &dialog, [&dialog] { dialog.reject(); });
}

TEST(LoginDialogTest, AutomaticLoginWithTheRememberedPasswordClosesByItself) {
    Folders folders;
    ScriptedPrompt prompt;
    AppSettings settings;
    // The settings have to be filled before the dialog is constructed, because the user field and
    // the check box are compared right after construction, before anything runs.
    settings.setNumber("AutoLogin", 1);
    settings.setText("InputUserPasswd", encoded("0000"));
    settings.setText("LastLoginUser", "Night shift");
    CLoginDlg dialog(settings);
    EXPECT_EQ(dialog.userEdit()->text(), QStringLiteral("Night shift"));
    EXPECT_TRUE(dialog.rememberBox()->isChecked());
    // No closeSoon() here: only a successful automatic login can end this exec(), so a login that
    // fails shows up as a dialog that keeps waiting.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_EQ(settings.text("UserPassword"), encoded("0000")) << "the default is stored on first use";
}

TEST(LoginDialogTest, AChangedPasswordMakesTheRememberedOneFailAndTheDialogStays) {
    Folders folders;
    ScriptedPrompt prompt;
    AppSettings settings;
    settings.setNumber("AutoLogin", 1);
    settings.setText("InputUserPasswd", encoded("0000"));
    // The remembered "0000" no longer matches the stored "newpass", so the automatic attempt is
    // made and refused.
    settings.setText("UserPassword", encoded("newpass"));
    CLoginDlg dialog(settings);
    closeSoon(dialog);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "it waited for the user";
    // Comparing the whole list also proves that the automatic attempt is made once and not
    // repeated while the dialog stays open.
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Incorrect password")});
}

TEST(LoginDialogTest, EmptyFieldsAreRefusedAndTheSettingsFileIsPrivate) {
    Folders folders;
    ScriptedPrompt prompt;
    AppSettings settings;
    CLoginDlg dialog(settings);
    dialog.userEdit()->clear();
    // login() is called directly, without exec(), so each refusal returns here at once and the
    // next field can be filled in.
    dialog.login();
    dialog.userEdit()->setText(QStringLiteral("Operator"));
    dialog.passwordEdit()->clear();
    dialog.login();
    dialog.passwordEdit()->setText(QStringLiteral("0000"));
    dialog.rememberBox()->setChecked(true);
    dialog.login();
    // Three logins but two messages: the first stops at the user name, the second at the password,
    // and the third goes through silently with the default password, as no UserPassword was set.
    EXPECT_EQ(prompt.texts, (QStringList{QStringLiteral("Empty use name"), QStringLiteral("Empty password")}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.text("LastLoginUser"), "Operator");
    EXPECT_EQ(settings.text("InputUserPasswd"), encoded("0000"));
    // The checks below look at the file on disk, so pending values have to be written out first.
    settings.sync();
    QFile file(settings.fileName());
    ASSERT_TRUE(file.exists());
    // The mask leaves only the read and write bits of group and others. Mode 0600 gives an empty
    // set and passes; 0640 would leave ReadGroup and fail.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    EXPECT_FALSE(file.open(QIODevice::ReadOnly) && file.readAll().contains("0000"));
}

TEST(LoginDialogTest, AWrongPasswordIsTypedAnewNotAppendedTo) {
    Folders folders;
    ScriptedPrompt prompt;
    AppSettings settings;
    CLoginDlg dialog(settings);
    dialog.userEdit()->setText(QStringLiteral("Operator"));
    // No password is stored in the settings, so the one to match is the default "0000", and "9999"
    // is refused.
    dialog.passwordEdit()->setText(QStringLiteral("9999"));
    dialog.login();
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Incorrect password")});
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
    EXPECT_EQ(dialog.userEdit()->text(), QStringLiteral("Operator"));
    // insert() adds to what the field holds, as typing does, where setText() would replace it. Had
    // the refused "9999" been left in place, the field would now read "99990000" and the second
    // login would fail.
    dialog.passwordEdit()->insert(QStringLiteral("0000"));
    dialog.login();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(OptionsDialogTest, AccountPageRefusesNineCharactersAndStoresEight) {
    Folders folders;
    ScriptedPrompt prompt;
    AppSettings settings;
    model::PaneOptions options;
    COptionsDlg dialog(settings, options);
    dialog.passwordEdit()->setText(QStringLiteral("12345678"));
    dialog.confirmEdit()->setText(QStringLiteral("12345678"));
    // The new password and its confirmation are valid and equal, and only the current password is
    // left blank, so the refusal can come from nothing else.
    dialog.applyPassword();
    EXPECT_TRUE(prompt.has(QStringLiteral("Incorrect password"))) << "the current one is asked first";
    EXPECT_EQ(settings.text("UserPassword"), encoded("0000"));
    dialog.currentPasswordEdit()->setText(QStringLiteral("0000"));
    dialog.passwordEdit()->setText(QStringLiteral("123456789"));
    dialog.confirmEdit()->setText(QStringLiteral("123456789"));
    // Nine characters, one above the limit, with the current password now right: this gets past
    // the first check and stops at the length.
    dialog.applyPassword();
    EXPECT_TRUE(prompt.has(QStringLiteral("Too larget Password length(max 8 characters)")));
    EXPECT_EQ(settings.text("UserPassword"), encoded("0000"));
    // Only the new password is entered again. The current one still stands in its field from the
    // step before, so the length refusal must not clear it.
    dialog.passwordEdit()->setText(QStringLiteral("12345678"));
    dialog.confirmEdit()->setText(QStringLiteral("12345678"));
    dialog.applyPassword();
    EXPECT_EQ(settings.text("UserPassword"), encoded("12345678"));
}

TEST(OptionsDialogTest, OnlyOkAppliesAndReportsWhatChanged) {
    Folders folders;
    ScriptedPrompt prompt;
    AppSettings settings;
    model::PaneOptions options;
    {
        // The dialog goes out of scope without apply(), so its edits exist only in its widgets and
        // neither the settings nor the options may change.
        COptionsDlg dialog(settings, options);
        dialog.autoLoginBox()->setChecked(true);
        dialog.directDrawButton()->setChecked(true);
        // Cancel: nothing is applied.
    }
    EXPECT_EQ(settings.number("AutoLogin"), 0);
    EXPECT_FALSE(options.useDirectDraw);

    COptionsDlg dialog(settings, options);
    dialog.autoLoginBox()->setChecked(true);
    dialog.directDrawButton()->setChecked(true);
    dialog.setColor(0x0000FF);
    dialog.layoutEdit(1)->setText(QStringLiteral("/walls/second.txt"));
    // apply() writes to both targets, the settings for AutoLogin and the caller's options for the
    // rest, and returns flags for the groups that differ from the values before.
    const COptionsDlg::Changes changes = dialog.apply();
    EXPECT_TRUE(changes.screenType);
    EXPECT_TRUE(changes.color);
    EXPECT_TRUE(changes.layouts);
    EXPECT_EQ(settings.number("AutoLogin"), 1);
    EXPECT_TRUE(options.useDirectDraw);
    EXPECT_EQ(options.cameraNameColor, 0x0000FFu);
    EXPECT_EQ(options.defaultPaneLayoutFile[1], "/walls/second.txt");
    // A new dialog loads the values just applied. If one of them changed on its way through a
    // widget and back, any() would report a change the user never made.
    EXPECT_FALSE(COptionsDlg(settings, options).apply().any()) << "unchanged the second time";
}

TEST(ServerDialogTest, ChecksInTheirOrderAndKeepsTheDialogOpen) {
    ScriptedPrompt prompt;
    // Each refused row breaks one rule and is valid otherwise, so its message identifies the check
    // that caught it. The 20 and 19 character rows stand on either side of the length limit.
    const struct {
        model::ServerRecord record;
        CServerItemDlg::Mode mode;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {{"", "h", 5000, "u", "p", false}, CServerItemDlg::Mode::kAdd, "Empty name"},
        {{"n", "", 5000, "u", "p", false}, CServerItemDlg::Mode::kAdd, "Empty address"},
        {{"n", "h", 5000, "", "p", false}, CServerItemDlg::Mode::kAdd, "Empty user"},
        {{"n", "h", 5000, "u", "", false}, CServerItemDlg::Mode::kAdd, "Empty password"},
        {{"Gate", "h", 5000, "u", "p", false}, CServerItemDlg::Mode::kAdd, "Already exist servername."},
        {{"gate", "h", 5000, "u", "p", false}, CServerItemDlg::Mode::kAdd, nullptr},
        {{"Gate", "h", 5000, "u", "p", false}, CServerItemDlg::Mode::kModify, nullptr},
        {{"n", "h", 5000, std::string(20, 'u'), "p", false}, CServerItemDlg::Mode::kAdd,
         "The user name may have at most 19 characters."},
        {{"n", "h", 5000, "u", std::string(20, 'p'), false}, CServerItemDlg::Mode::kAdd,
         "The password may have at most 19 characters."},
        {{"n", "h", 5000, std::string(19, 'u'), std::string(19, 'p'), false},
         CServerItemDlg::Mode::kAdd, nullptr},
    };
    {
        // A new entry starts at the recorders' port; the field holds no 0.
        CServerItemDlg dialog(CServerItemDlg::Mode::kAdd, model::ServerRecord{"", "", 0, "", "", false}, {});
        EXPECT_EQ(dialog.portEdit()->value(), 5000);
        // The spin box clamps to its range, so 0 becomes the minimum, 1.
        dialog.portEdit()->setValue(0);
        EXPECT_EQ(dialog.portEdit()->value(), 1);
    }
    for (const auto& c : cases) {
        // The prompt outlives the loop, and each case compares the complete list of messages, so
        // the texts of the case before have to go.
        prompt.texts.clear();
        // Modify starts from the entry named "Gate"; Add from an empty form.
        model::ServerRecord start = c.mode == CServerItemDlg::Mode::kModify
                                        ? model::ServerRecord{"Gate", "x", 5000, "u", "p", false}
                                        : model::ServerRecord{"", "", 0, "", "", false};
        // The lookup knows the exact name "Gate" only. Adding "gate" therefore passes, while
        // modifying the entry "Gate" under its own name must pass even though the lookup answers
        // true for it.
        CServerItemDlg dialog(c.mode, start, [](const std::string& name) { return name == "Gate"; });
        dialog.nameEdit()->setText(QString::fromStdString(c.record.name));
        dialog.addressEdit()->setText(QString::fromStdString(c.record.host));
        dialog.portEdit()->setValue(c.record.port);
        dialog.userEdit()->setText(QString::fromStdString(c.record.userName));
        dialog.passwordEdit()->setText(QString::fromStdString(c.record.password));
        dialog.tryAccept();
        if (c.message) {
            EXPECT_EQ(prompt.texts, QStringList{QString::fromLatin1(c.message)}) << c.record.name;
            // A refused tryAccept() must leave the result untouched, since that is what keeps the
            // dialog open for a correction.
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

}  // namespace
