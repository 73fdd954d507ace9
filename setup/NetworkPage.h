/*
 * Declares the page that edits the recorder's network settings, keeping its controls as members so
 * that they can be refilled when the page is presented.
 */
#pragma once

#include "setup/SetupPage.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace setup {

// Addresses, ports and connection limits of the recorder, and (kelp2
// recorders) its dynamic DNS registration.
class NetworkPage : public SetupPage {
  public:
    NetworkPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent);
    void present(int index, const QString& section) override;

  private:
    QLineEdit* address(const char* key, uint32_t DVR::NetworkSetting::*field);

    // Ties a line edit to the setting it edits through a pointer to member, so one loop can serve
    // every address.
    struct AddressField {
        QLineEdit* edit;
        uint32_t DVR::NetworkSetting::*field;
    };
    std::vector<AddressField> addresses_;
    QCheckBox* dhcp_;
    QCheckBox* upnp_;
    QSpinBox* tcpPort_;
    QSpinBox* udpPort_;
    QSpinBox* webPort_;
    QSpinBox* maxConnect_;
    QSpinBox* maxSearch_;
    // The dynamic DNS pointers start as null, so code can test whether the group was built before
    // using them.
    QGroupBox* ddns_ = nullptr;
    QLineEdit* ddnsServer_ = nullptr;
    QLineEdit* ddnsId_ = nullptr;
    QLineEdit* ddnsPassword_ = nullptr;
    QLineEdit* ddnsDomain_ = nullptr;
};

}  // namespace setup
