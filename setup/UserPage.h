#pragma once

#include <vector>

#include "setup/SetupPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace setup {

// The recorder's user accounts: for each slot in use its id, password, the
// Setup and Search rights (other permission bits are kept as they are) and
// the channels hidden from it.
class UserPage : public SetupPage {
  public:
    UserPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    int slot() const;
    void showSlot();
    void refreshItem(int slot);
    void commitId();
    void setRight(int bit, bool on);

    QListWidget* list_;
    QLineEdit* id_;
    QLabel* idNote_;
    QLineEdit* password_;
    QCheckBox* setup_;
    QCheckBox* search_;
    std::vector<QCheckBox*> hidden_;
};

}  // namespace setup
