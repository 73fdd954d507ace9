#pragma once

#include "setup/SetupPage.h"

class QPushButton;
class QSpinBox;

namespace setup {

class CellGrid;

// The recording schedule of one camera: 8 rows (the days of the week and
// holidays) by 24 hours, each cell a recording code 0 to 9 that the
// recorder interprets. Clicking or pressing Space paints the chosen code.
class SchedulePage : public SetupPage {
  public:
    SchedulePage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    int channel_ = 0;
    QSpinBox* paint_;
    QPushButton* fill_;
    CellGrid* grid_;
};

}  // namespace setup
