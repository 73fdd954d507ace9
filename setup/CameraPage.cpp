/*
 * Edits one channel of the document, whose settings are kept once per recording profile. present
 * selects the channel and shows the name and the switch, then showProfile fills the other controls
 * from the record that profileRecord finds for the chosen profile and channel. Changes go straight
 * into the document: the name and the switch into all profiles of the channel, the rest into the
 * chosen one. The handlers look up channel_ and the profile when they run, so they follow the page
 * as it moves between cameras.
 */
#include "setup/CameraPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "config/CodeText.h"

namespace setup {

namespace {

// The order must follow DVR::CameraKind, because profileRecord casts the row number to that type:
// row 2, "Alarm recording", selects CameraKind(2).
const char* const kKindTexts[DVR::kCameraKinds] = {
    "Normal recording", "Network stream",           "Alarm recording", "Network stream on alarm",
    "Motion recording", "Network stream on motion", "Panic recording", "Network stream on panic",
};

QCheckBox* check(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // The ampersand marks the shortcut key and is taken out of the spoken name: "Camera &enabled"
    // becomes "Camera enabled".
    QString plain = text;
    box->setAccessibleName(plain.remove(QLatin1Char('&')));
    return box;
}

// Both ends are included, so range(0, 4) gives five codes.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

}  // namespace

CameraPage::CameraPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Camera"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    name_ = lineFor("CAMERA", "name");
    name_->setObjectName(QStringLiteral("cameraName"));
    addRow(form, QStringLiteral("&Name"), name_);
    enable_ = check(QStringLiteral("Camera &enabled"), this);
    enable_->setObjectName(QStringLiteral("cameraEnabled"));
    form->addRow(enable_);
    kind_ = new QComboBox(this);
    // Filled before its signal is connected; the first addItem makes row 0 current and would
    // otherwise already call showProfile.
    for (const char* t : kKindTexts)
        kind_->addItem(QString::fromLatin1(t));
    addRow(form, QStringLiteral("&Profile"), kind_);
    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("cameraResolution"));
    addRow(form, QStringLiteral("&Resolution"), size_);
    fps_ = new QComboBox(this);
    addRow(form, QStringLiteral("&Frame rate"), fps_);
    quality_ = new QComboBox(this);
    addRow(form, QStringLiteral("&Quality"), quality_);
    audio_ = check(QStringLiteral("Record &audio"), this);
    form->addRow(audio_);
    preAlarm_ = new QComboBox(this);
    addRow(form, QStringLiteral("Pre-event &recording"), preAlarm_);
    postAlarm_ = new QComboBox(this);
    addRow(form, QStringLiteral("P&ost-event recording"), postAlarm_);
    layout->addStretch(1);

    // The name and the switch belong to the camera: every profile of the
    // channel carries them.
    connect(name_, &QLineEdit::textChanged, this, [this] {
        // While the typed text is not acceptable, the records keep the last name that was.
        if (!name_->hasAcceptableInput()) return;
        for (int k = 0; k < DVR::kCameraKinds; ++k)
            config_.camera(DVR::CameraKind(k), channel_)->name = name_->text().toStdString();
    });
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) {
        for (int k = 0; k < DVR::kCameraKinds; ++k)
            config_.camera(DVR::CameraKind(k), channel_)->enable = on;
    });
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { showProfile(); });
    // Ties a combo to one integer field of the profile record. The inner handler copies combo and
    // field because code itself is gone when the constructor ends. An index of -1, as in an
    // emptied combo, writes nothing.
    auto code = [this](QComboBox* combo, int DVR::CameraBase::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field] {
            if (combo->currentIndex() >= 0) profileRecord()->*field = combo->currentData().toInt();
        });
    };
    code(size_, &DVR::CameraBase::size);
    code(fps_, &DVR::CameraBase::fps);
    code(quality_, &DVR::CameraBase::quality);
    code(preAlarm_, &DVR::CameraBase::preAlarm);
    code(postAlarm_, &DVR::CameraBase::postAlarm);
    connect(audio_, &QCheckBox::toggled, this,
            [this](bool on) { profileRecord()->audioEnable = on; });
}

// With no row selected the index is -1, which is raised to 0 so that the cast still gives the
// first kind.
DVR::CameraBase* CameraPage::profileRecord() {
    return config_.camera(DVR::CameraKind(std::max(0, kind_->currentIndex())), channel_);
}

void CameraPage::fillCodes(QComboBox* combo, const std::vector<int>& codes,
                           const char* (*text)(int), int current) {
    quietly(combo, [&](QComboBox* w) {
        w->clear();
        bool found = false;
        for (int c : codes) {
            w->addItem(QString::fromLatin1(text(c)), c);
            found = found || c == current;
        }
        // A stored code outside the list gets a row of its own, so findData below finds it and the
        // combo does not show another value. With codes 0 to 4 and a stored 7 that has no text,
        // the row reads "code 7".
        if (!found) {
            const QString t = QString::fromLatin1(text(current));
            w->addItem(t.isEmpty() ? QStringLiteral("code %1").arg(current) : t, current);
        }
        w->setCurrentIndex(w->findData(current));
    });
}

void CameraPage::present(int index, const QString&) {
    // Set first, since profileRecord reads it. An index of -1 becomes channel 0.
    channel_ = std::clamp(index, 0, DVR::Config::kChannels - 1);
    setHeading(QStringLiteral("Camera %1").arg(channel_ + 1));
    const DVR::Camera* cam = config_.camera(channel_);
    quietly(name_, [&](QLineEdit* w) { w->setText(QString::fromStdString(cam->name)); });
    quietly(enable_, [&](QCheckBox* w) { w->setChecked(cam->enable); });
    audio_->setEnabled(profile_.hasAudio(channel_));
    showProfile();
}

void CameraPage::showProfile() {
    const DVR::CameraBase* p = profileRecord();
    fillCodes(size_, profile_.sizeCodes(), &DVR::sizeText, p->size);
    fillCodes(fps_, profile_.frameRateCodes(), &DVR::frameRateText, p->fps);
    fillCodes(quality_, range(0, 4), &DVR::qualityText, p->quality);
    // A stored value other than 1 is shown as 0, so this list never gets an extra row.
    fillCodes(preAlarm_, {0, 1}, &DVR::preAlarmText, p->preAlarm == 1 ? 1 : 0);
    fillCodes(postAlarm_, range(0, 16), &DVR::postAlarmText, p->postAlarm);
    quietly(audio_, [&](QCheckBox* w) { w->setChecked(p->audioEnable); });
}

}  // namespace setup
