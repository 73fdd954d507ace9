#pragma once

#include <vector>

#include "setup/SetupPage.h"

class QSpinBox;

namespace setup {

// Saturation, contrast and brightness of every camera of the model.
class ImagePage : public SetupPage {
  public:
    ImagePage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    struct Row {
        QSpinBox* saturation;
        QSpinBox* contrast;
        QSpinBox* brightness;
    };
    std::vector<Row> rows_;
};

}  // namespace setup
