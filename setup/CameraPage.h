#pragma once

#include "setup/SetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace setup {

// One camera: its name and whether it is on (all eight profiles of the
// channel), and for the chosen profile its resolution (as the model group
// offers), frame rate (of the video system), quality, sound and event
// pre- and post-recording.
class CameraPage : public SetupPage {
  public:
    CameraPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    DVR::CameraBase* profileRecord();
    void showProfile();
    // Fills a combo with codes and their texts, adding the current value
    // when the list lacks it.
    static void fillCodes(QComboBox* combo, const std::vector<int>& codes, const char* (*text)(int),
                          int current);

    int channel_ = 0;
    QLineEdit* name_;
    QCheckBox* enable_;
    QComboBox* kind_;
    QComboBox* size_;
    QComboBox* fps_;
    QComboBox* quality_;
    QCheckBox* audio_;
    QComboBox* preAlarm_;
    QComboBox* postAlarm_;
};

}  // namespace setup
