#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "model/ServerRegistry.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The "Server Item" dialog: name, address, port, user, password and "Auto
// Connect" of a server entry. OK checks the fields in order ("Empty name",
// "Empty address", "Empty user", "Empty password", "Empty port", then
// "Already exist servername.") and keeps the dialog open on the first
// failure, with the focus on its field.
class CServerItemDlg : public QDialog {
    Q_OBJECT

  public:
    enum class Mode { kAdd, kModify };

    // `nameTaken` answers whether another entry has the name.
    CServerItemDlg(Mode mode, const model::ServerRecord& record,
                   std::function<bool(const std::string&)> nameTaken, QWidget* parent = nullptr);

    model::ServerRecord record() const;
    // The OK button's checks; closes with Accepted when they pass.
    void tryAccept();

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* addressEdit() const { return address_; }
    QSpinBox* portEdit() const { return port_; }
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }
    QCheckBox* autoConnectBox() const { return autoConnect_; }

  private:
    const Mode mode_;
    const std::string originalName_;
    std::function<bool(const std::string&)> nameTaken_;
    QLineEdit* name_;
    QLineEdit* address_;
    QSpinBox* port_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* autoConnect_;
};
