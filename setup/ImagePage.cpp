/*
 * Builds a grid of spin boxes, one row per camera and one column per picture value, and ties it to
 * the camera records in the config. The constructor fixes the rows once from the profile. After
 * that, present() loads the stored values into them, and an edit goes straight back to the config
 * through the box's valueChanged handler.
 */
#include "setup/ImagePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace setup {

ImagePage::ImagePage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Image adjustment"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setAccessibleName(QStringLiteral("Cameras"));
    auto* body = new QWidget(area);
    auto* grid = new QGridLayout(body);
    const char* const names[] = {"Saturation", "Contrast", "Brightness"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(names[c]), body), 0, c + 1);
    // Pointers to members in the same order as names, so column c picks both its heading and its
    // field; the two lists must be reordered together.
    int DVR::ImageAdjust::*const fields[] = {
        &DVR::ImageAdjust::saturation, &DVR::ImageAdjust::contrast, &DVR::ImageAdjust::brightness};
    // Bounded by kChannels because ch indexes the config's cameras below.
    const int cameras = std::min(profile.cameras, int(DVR::Config::kChannels));
    for (int ch = 0; ch < cameras; ++ch) {
        const QString camera = QStringLiteral("Camera %1").arg(ch + 1);
        grid->addWidget(new QLabel(camera, body), ch + 1, 0);
        QSpinBox* boxes[3];
        for (int c = 0; c < 3; ++c) {
            auto* spin = spinFor("CAMERA", "saturation");
            spin->setParent(body);
            spin->setAccessibleName(
                QStringLiteral("%1 %2").arg(camera, QString::fromLatin1(names[c]).toLower()));
            spin->setObjectName(QStringLiteral("image%1_%2").arg(ch + 1).arg(c));
            grid->addWidget(spin, ch + 1, c + 1);
            // Captured by value together with ch, since the loop's variables are gone when the
            // signal fires.
            int DVR::ImageAdjust::*field = fields[c];
            connect(spin, &QSpinBox::valueChanged, this,
                    [this, ch, field](int v) { config_.camera(ch)->image.*field = v; });
            boxes[c] = spin;
        }
        rows_.push_back({boxes[0], boxes[1], boxes[2]});
    }
    // The empty row after the last camera takes the spare height, keeping the others together at
    // the top.
    grid->setRowStretch(cameras + 1, 1);
    area->setWidget(body);
    layout->addWidget(area, 1);
}

void ImagePage::present(int, const QString&) {
    for (size_t ch = 0; ch < rows_.size(); ++ch) {
        const DVR::ImageAdjust& image = config_.camera(int(ch))->image;
        showValue(rows_[ch].saturation, image.saturation);
        showValue(rows_[ch].contrast, image.contrast);
        showValue(rows_[ch].brightness, image.brightness);
    }
}

}  // namespace setup
