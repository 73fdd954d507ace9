/*
 * Edits the settings that apply to the whole recorder. The constructor builds the form and
 * connects each control to a lambda that writes into config_.system as soon as the user changes
 * something, with no separate apply step. Data flows the other way in present, which fills the
 * controls with their signals blocked so that showing a value never writes it back.
 */
#include "setup/SystemPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace setup {

namespace {
QString text(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

SystemPage::SystemPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("System"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    device_ = new QLabel(this);
    // Only the low 16 bits of the device word are shown, padded to four hexadecimal digits, so
    // 0x1A2 reads 0x01a2. The library name is put in last, so a percent sign in it could not be
    // taken for a place marker.
    device_->setText(QStringLiteral("Model %1, variant %2, device word 0x%3 (%4)")
                         .arg(profile.model)
                         .arg(profile.variant)
                         .arg(profile.deviceWord & 0xFFFF, 4, 16, QLatin1Char('0'))
                         .arg(text(profile.libraryName())));
    device_->setAccessibleName(device_->text());
    layout->addWidget(device_);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    name_ = lineFor("SYSTEM", "name");
    name_->setObjectName(QStringLiteral("systemName"));
    addRow(form, QStringLiteral("&Name"), name_);
    videoType_ = new QComboBox(this);
    // The item data is what gets stored, but present selects by index, so NTSC must stay first and
    // PAL second.
    videoType_->addItem(QStringLiteral("NTSC"), 0);
    videoType_->addItem(QStringLiteral("PAL"), 1);
    addRow(form, QStringLiteral("&Video system"), videoType_);
    language_ = spinFor("SYSTEM", "language");
    addRow(form, QStringLiteral("&Language (code)"), language_);
    remocon_ = spinFor("SYSTEM", "remoconId");
    addRow(form, QStringLiteral("&Remote control ID"), remocon_);
    volume_ = spinFor("SYSTEM", "volume");
    addRow(form, QStringLiteral("V&olume"), volume_);
    useNtp_ = new QCheckBox(QStringLiteral("Set the clock from a &time server"), this);
    // A check box carries its own label and does not go through addRow, so the shortcut mark is
    // removed here for the accessible name.
    useNtp_->setAccessibleName(useNtp_->text().remove(QLatin1Char('&')));
    form->addRow(useNtp_);
    ntpServer_ = lineFor("SYSTEM", "ntpServer");
    addRow(form, QStringLiteral("Time &server"), ntpServer_);
    ntpPort_ = spinFor("SYSTEM", "ntpPort");
    addRow(form, QStringLiteral("Time server &port"), ntpPort_);
    ntpDuration_ = spinFor("SYSTEM", "ntpDuration");
    addRow(form, QStringLiteral("Time &interval"), ntpDuration_);
    autoLogout_ = new QCheckBox(QStringLiteral("Log out &automatically"), this);
    autoLogout_->setAccessibleName(autoLogout_->text().remove(QLatin1Char('&')));
    form->addRow(autoLogout_);
    autoLogoutDur_ = spinFor("SYSTEM", "autoLogoutDur");
    addRow(form, QStringLiteral("Log out after (&minutes)"), autoLogoutDur_);
    layout->addStretch(1);

    // The lambdas keep a reference into config_, which must outlive the page. The connections come
    // after the controls are set up because adding the first item to a combo box already changes
    // its index, and that would store 0 as the video type.
    DVR::SystemSetting& s = config_.system;
    connect(name_, &QLineEdit::textChanged, this, [this, &s] {
        // Text that the validator does not yet accept is not stored, so the document keeps the
        // last acceptable name.
        if (name_->hasAcceptableInput()) s.name = name_->text().toStdString();
    });
    connect(videoType_, &QComboBox::currentIndexChanged, this,
            [this, &s] { s.videoType = videoType_->currentData().toInt(); });
    connect(language_, &QSpinBox::valueChanged, this, [&s](int v) { s.language = v; });
    connect(remocon_, &QSpinBox::valueChanged, this, [&s](int v) { s.remoconId = v; });
    connect(volume_, &QSpinBox::valueChanged, this, [&s](int v) { s.volume = v; });
    connect(useNtp_, &QCheckBox::toggled, this, [&s](bool on) { s.useNtp = on ? 1 : 0; });
    // While the field is empty or unacceptable, the document keeps the server it had.
    connect(ntpServer_, &QLineEdit::textChanged, this, [this, &s] {
        // An empty server reads back as the default one.
        if (ntpServer_->hasAcceptableInput() && !ntpServer_->text().isEmpty())
            s.ntpServer = ntpServer_->text().toStdString();
    });
    connect(ntpPort_, &QSpinBox::valueChanged, this, [&s](int v) { s.ntpPort = v; });
    connect(ntpDuration_, &QSpinBox::valueChanged, this, [&s](int v) { s.ntpDuration = v; });
    connect(autoLogout_, &QCheckBox::toggled, this, [&s](bool on) { s.autoLogout = on; });
    connect(autoLogoutDur_, &QSpinBox::valueChanged, this, [&s](int v) { s.autoLogoutDur = v; });
}

// There is one system record, so both arguments are ignored. Spin boxes go through showValue,
// which blocks signals itself and makes room for stored values outside the rule; the other
// controls need quietly.
void SystemPage::present(int, const QString&) {
    const DVR::SystemSetting& s = config_.system;
    quietly(name_, [&](QLineEdit* w) { w->setText(text(s.name)); });
    // Any stored type other than 1 is shown as NTSC, and the document keeps its number until the
    // user picks another entry.
    quietly(videoType_, [&](QComboBox* w) { w->setCurrentIndex(s.videoType == 1 ? 1 : 0); });
    showValue(language_, s.language);
    showValue(remocon_, s.remoconId);
    showValue(volume_, s.volume);
    quietly(useNtp_, [&](QCheckBox* w) { w->setChecked(s.useNtp != 0); });
    quietly(ntpServer_, [&](QLineEdit* w) { w->setText(text(s.ntpServer)); });
    showValue(ntpPort_, s.ntpPort);
    showValue(ntpDuration_, s.ntpDuration);
    quietly(autoLogout_, [&](QCheckBox* w) { w->setChecked(s.autoLogout); });
    showValue(autoLogoutDur_, s.autoLogoutDur);
}

}  // namespace setup
