/*
 * Edits one camera's recording schedule on a grid wired up by three callbacks, which read a cell,
 * supply the code to paint and write a cell. They use channel_ at the moment of each call, so
 * present only has to change that number and repaint. Writes go straight into the dialog's
 * configuration.
 */
#include "setup/SchedulePage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "setup/CellGrid.h"

namespace setup {

SchedulePage::SchedulePage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Recording schedule"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* tools = new QWidget(this);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    paint_ = new QSpinBox(tools);
    paint_->setRange(0, 9);
    paint_->setValue(1);
    paint_->setObjectName(QStringLiteral("schedulePaint"));
    row->addWidget(paint_);
    fill_ = new QPushButton(QStringLiteral("&Fill all"), tools);
    fill_->setAccessibleName(QStringLiteral("Fill all"));
    row->addWidget(fill_);
    row->addStretch(1);
    paint_->setMinimumWidth(80);
    auto* label = new QLabel(QStringLiteral("&Code to paint"), this);
    // The ampersand in the label gives a keyboard shortcut, and the buddy sends it to the spin box
    // inside the tools widget.
    label->setBuddy(paint_);
    paint_->setAccessibleName(QStringLiteral("Code to paint"));
    form->addRow(label, tools);

    grid_ = new CellGrid(this);
    grid_->setObjectName(QStringLiteral("scheduleGrid"));
    grid_->setGrid(DVR::Schedule::kRows, DVR::Schedule::kHours);
    // Labels match rows by position: Sunday is row 0 and Holiday row 7.
    grid_->setRowLabels({QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                         QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                         QStringLiteral("Sat"), QStringLiteral("Holiday")});
    grid_->setColumnNumbers(3);
    grid_->setShowValues(true);
    grid_->value = [this](int r, int c) {
        return int(config_.camera(channel_)->schedule.cell(r, c));
    };
    grid_->next = [this](int, int) { return paint_->value(); };
    // The clamp comes before the cast because uint8_t would wrap 256 to 0.
    grid_->set = [this](int r, int c, int v) {
        config_.camera(channel_)->schedule.setCell(r, c, uint8_t(std::clamp(v, 0, 9)));
    };
    layout->addWidget(grid_, 1);
    // Fills through the same callback as painting, then repaints once after the last cell.
    connect(fill_, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < DVR::Schedule::kRows; ++r)
            for (int c = 0; c < DVR::Schedule::kHours; ++c)
                grid_->set(r, c, paint_->value());
        grid_->update();
    });
}

void SchedulePage::present(int index, const QString&) {
    // An index of -1 becomes 0, which the heading shows as camera 1.
    channel_ = std::clamp(index, 0, DVR::Config::kChannels - 1);
    setHeading(QStringLiteral("Recording schedule of camera %1").arg(channel_ + 1));
    grid_->setAccessibleName(heading_->text());
    grid_->update();
}

}  // namespace setup
