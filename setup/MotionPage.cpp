/*
 * Edits one camera's motion settings at a time with a single set of widgets. present() chooses the
 * camera by setting channel_, and the handlers and grid callbacks go through motion(), which looks
 * that camera up again on each call. Edits therefore land in the config at once, in the record of
 * the camera shown last.
 */
#include "setup/MotionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "setup/CellGrid.h"

namespace setup {

MotionPage::MotionPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Motion detection"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    enable_ = new QCheckBox(QStringLiteral("Motion detection &on"), this);
    enable_->setAccessibleName(QStringLiteral("Motion detection on"));
    form->addRow(enable_);
    sensitivity_ = spinFor("MOTION", "sensitivity");
    addRow(form, QStringLiteral("&Sensitivity"), sensitivity_);
    region_ = new QComboBox(this);
    region_->addItem(QStringLiteral("None"), DVR::MotionDetect::kRegionNone);
    region_->addItem(QStringLiteral("All cells"), DVR::MotionDetect::kRegionAll);
    region_->addItem(QStringLiteral("Cells of the grid"), DVR::MotionDetect::kRegionGrid);
    addRow(form, QStringLiteral("&Area"), region_);
    size_ = new QLabel(this);
    form->addRow(size_);

    grid_ = new CellGrid(this);
    grid_->setObjectName(QStringLiteral("motionGrid"));
    grid_->value = [this](int r, int c) { return motion().cell(r, c) ? 1 : 0; };
    // The value a cell takes next is the opposite of its stored state: a set cell gives 0, a clear
    // one 1.
    grid_->next = [this](int r, int c) { return motion().cell(r, c) ? 0 : 1; };
    grid_->set = [this](int r, int c, int v) {
        // Choosing cells makes the area the grid's cells.
        if (motion().region() != DVR::MotionDetect::kRegionGrid) {
            motion().setRegion(DVR::MotionDetect::kRegionGrid);
            // Index 2 is the third item added above, the grid's cells, so this number must follow
            // if the items are reordered.
            quietly(region_, [](QComboBox* w) { w->setCurrentIndex(2); });
        }
        motion().setCell(r, c, v != 0);
    };
    layout->addWidget(grid_, 1);

    connect(enable_, &QCheckBox::toggled, this, [this](bool on) { motion().enable = on; });
    connect(sensitivity_, &QSpinBox::valueChanged, this,
            [this](int v) { motion().sensitivity = v; });
    connect(region_, &QComboBox::currentIndexChanged, this, [this] {
        // Takes the region code stored with the item instead of its index, so the list order does
        // not matter here.
        motion().setRegion(region_->currentData().toInt());
        grid_->update();
    });
}

void MotionPage::present(int index, const QString&) {
    // Must come before the calls to motion() below, which read channel_. The clamp turns an index
    // of -1 into 0, shown as camera 1.
    channel_ = std::clamp(index, 0, DVR::Config::kChannels - 1);
    setHeading(QStringLiteral("Motion detection of camera %1").arg(channel_ + 1));
    grid_->setAccessibleName(QStringLiteral("Motion area of camera %1").arg(channel_ + 1));
    const DVR::MotionDetect& m = motion();
    quietly(enable_, [&](QCheckBox* w) { w->setChecked(m.enable); });
    showValue(sensitivity_, m.sensitivity);
    // findData gives -1 for a region code that is not in the list, which leaves the box with no
    // selection.
    quietly(region_, [&](QComboBox* w) { w->setCurrentIndex(w->findData(m.region())); });
    size_->setText(QStringLiteral("%1 rows by %2 columns").arg(m.maxRow()).arg(m.maxCol()));
    grid_->setGrid(m.maxRow(), m.maxCol());
}

}  // namespace setup
