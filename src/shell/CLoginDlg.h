#pragma once

#include <QDialog>

#include "model/AdminLogin.h"

class QCheckBox;
class QLineEdit;

// The login dialog shown before the main window: a user name (only
// remembered), the administrator password and "Remember password". With
// automatic login on it confirms itself when it opens.
class CLoginDlg : public QDialog {
    Q_OBJECT

  public:
    CLoginDlg(model::LoginValues& values, QWidget* parent = nullptr);

    // Runs the dialog; with automatic login and a right remembered password
    // it ends with Accepted without waiting for the user.
    int exec() override;

    void login();  // the Login button

    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }
    QCheckBox* rememberBox() const { return remember_; }

  private:
    model::AdminLogin admin_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* remember_;
    bool autoLogin_ = false;
};
