#pragma once

#include <QDialog>
#include <array>

#include "model/AdminLogin.h"
#include "model/PaneOptions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

// The options: a category tree with the "Account" page (the administrator
// password, automatic login), the "Screen" page (screen type, camera-name
// colour, the default pane layout of each monitor) and the "Events" page
// (receive events at login). Only OK applies.
class COptionsDlg : public QDialog {
    Q_OBJECT

  public:
    COptionsDlg(model::LoginValues& values, model::PaneOptions& options, QWidget* parent = nullptr);

    struct Changes {
        bool screenType = false;
        bool color = false;
        bool layouts = false;
        bool recording = false;
        bool any() const { return screenType || color || layouts || recording; }
    };
    // After OK: writes "AutoLogin" and the changed pane options (the caller
    // saves options.ini when any changed) and says what changed.
    Changes apply();

    // The Account page's Apply (the new password is stored at once).
    void applyPassword();

    QLineEdit* currentPasswordEdit() const { return current_; }
    QLineEdit* passwordEdit() const { return password_; }
    QLineEdit* confirmEdit() const { return confirm_; }
    QCheckBox* autoLoginBox() const { return autoLogin_; }
    // "Receive events at login" (the caller keeps the setting).
    void setReceiveEventsAtLogin(bool on);
    bool receiveEventsAtLogin() const;
    QCheckBox* receiveEventsBox() const { return receiveEvents_; }
    QRadioButton* directDrawButton() const { return directDraw_; }
    QRadioButton* gdiButton() const { return gdi_; }
    QComboBox* recordingFormatBox() const { return recordingFormat_; }
    QLineEdit* layoutEdit(int monitor) const { return layoutFiles_[monitor]; }
    void setColor(uint32_t color);
    void showPage(int index);

  private:
    QWidget* makeAccountPage();
    QWidget* makeScreenPage();
    QWidget* makeEventsPage();

    model::AdminLogin admin_;
    model::PaneOptions& options_;
    QTreeWidget* categories_;
    QStackedWidget* pages_;
    QLineEdit* current_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QCheckBox* autoLogin_ = nullptr;
    QCheckBox* receiveEvents_ = nullptr;
    QRadioButton* directDraw_ = nullptr;
    QRadioButton* gdi_ = nullptr;
    QComboBox* recordingFormat_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    uint32_t color_ = 0xFFFFFF;
    std::array<QLineEdit*, model::PaneOptions::kLayoutFiles> layoutFiles_{};
};
