#pragma once

#include <vector>

#include "setup/SetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace setup {

// The alarm inputs (or outputs) of the model: name, on or off, contact type,
// and for outputs how long they stay on.
class AlarmPage : public SetupPage {
  public:
    AlarmPage(DVR::Config& config, const ModelProfile& profile, bool inputs, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    DVR::Alarm* alarm(int i);

    struct Row {
        QLineEdit* name;
        QCheckBox* enable;
        QComboBox* type;
        QSpinBox* duration = nullptr;
    };
    const bool inputs_;
    std::vector<Row> rows_;
};

}  // namespace setup
