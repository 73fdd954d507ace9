#pragma once

#include "setup/SetupPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace setup {

class CellGrid;

// Motion detection of one camera: on or off, sensitivity, and the area —
// none, every cell, or the cells of the grid, which a click turns on or off.
class MotionPage : public SetupPage {
  public:
    MotionPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    DVR::MotionDetect& motion() { return config_.camera(channel_)->motion; }

    int channel_ = 0;
    QCheckBox* enable_;
    QSpinBox* sensitivity_;
    QComboBox* region_;
    QLabel* size_;
    CellGrid* grid_;
};

}  // namespace setup
