#pragma once

#include <vector>

#include "setup/RecordTable.h"
#include "setup/SetupPage.h"

class QLabel;
class QTableWidget;

namespace setup {

// Any record of the document as a table of its keys, values and ranges. A
// value is edited with a control that only takes what the key's range
// allows, and goes into the document through the configuration library.
class RecordPage : public SetupPage {
  public:
    RecordPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

    const QString& section() const { return section_; }
    const std::vector<RecordRow>& rows() const { return rows_; }
    // Sets a row's value (what the table's editors call); false with the
    // reason shown when refused.
    bool setValue(int row, const QString& value);

  private:
    void fill();

    QString section_;
    std::vector<RecordRow> rows_;
    QTableWidget* table_;
    QLabel* note_;
};

}  // namespace setup
