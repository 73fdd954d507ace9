#pragma once

#include "setup/SetupPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace setup {

// The recorder as a whole: its name, video system, language, remote control
// id, volume, time server and automatic logout.
class SystemPage : public SetupPage {
  public:
    SystemPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    QLabel* device_;
    QLineEdit* name_;
    QComboBox* videoType_;
    QSpinBox* language_;
    QSpinBox* remocon_;
    QSpinBox* volume_;
    QCheckBox* useNtp_;
    QLineEdit* ntpServer_;
    QSpinBox* ntpPort_;
    QSpinBox* ntpDuration_;
    QCheckBox* autoLogout_;
    QSpinBox* autoLogoutDur_;
};

}  // namespace setup
