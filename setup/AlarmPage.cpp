/*
 * Builds a scrolling grid with one row per alarm, for inputs or outputs as a constructor flag
 * decides, and ties each row to the configuration entry of the same index. Edits go from the
 * widgets' signals straight into the configuration, mostly through alarm(), which picks the input
 * or output list. present() carries values the other way, from the configuration into the rows the
 * constructor made.
 */
#include "setup/AlarmPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace setup {

AlarmPage::AlarmPage(DVR::Config& config, const ModelProfile& profile, bool inputs, QWidget* parent)
    : SetupPage(config, profile,
                inputs ? QStringLiteral("Alarm inputs") : QStringLiteral("Alarm outputs"), parent),
      inputs_(inputs) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setAccessibleName(title());
    auto* body = new QWidget(area);
    auto* grid = new QGridLayout(body);
    const char* section = inputs ? "ALARMIN" : "ALARMOUT";
    QStringList headers = {QStringLiteral("Name"), QStringLiteral("On"), QStringLiteral("Contact")};
    if (!inputs) headers << QStringLiteral("Duration");
    // Column 0 holds the row labels, so header c sits in column c + 1.
    for (int c = 0; c < headers.size(); ++c)
        grid->addWidget(new QLabel(headers[c], body), 0, c + 1);
    // Capped at kAlarms, so a profile naming more alarms adds no row with an index past that
    // limit.
    const int count =
        std::min(inputs ? profile.alarmInputs : profile.alarmOutputs, int(DVR::Config::kAlarms));
    for (int i = 0; i < count; ++i) {
        const QString label =
            QStringLiteral("%1 %2")
                .arg(inputs ? QStringLiteral("Alarm input") : QStringLiteral("Alarm output"))
                .arg(i + 1);
        grid->addWidget(new QLabel(label, body), i + 1, 0);
        Row row;
        row.name = lineFor(section, "name");
        row.name->setParent(body);
        row.name->setAccessibleName(label + QStringLiteral(" name"));
        row.enable = new QCheckBox(body);
        row.enable->setAccessibleName(label + QStringLiteral(" on"));
        row.type = new QComboBox(body);
        row.type->addItem(QStringLiteral("N/O"), 0);
        row.type->addItem(QStringLiteral("N/C"), 1);
        row.type->setAccessibleName(label + QStringLiteral(" contact"));
        grid->addWidget(row.name, i + 1, 1);
        grid->addWidget(row.enable, i + 1, 2);
        grid->addWidget(row.type, i + 1, 3);
        // The index and the widget pointer are captured by value because i and row are gone when
        // the signal fires. Text the validator does not accept stays in the field, while the
        // configuration keeps the last accepted name.
        connect(row.name, &QLineEdit::textChanged, this, [this, i, edit = row.name] {
            if (edit->hasAcceptableInput()) alarm(i)->name = edit->text().toStdString();
        });
        connect(row.enable, &QCheckBox::toggled, this,
                [this, i](bool on) { alarm(i)->enable = on; });
        // Stores the item's data, 0 for N/O or 1 for N/C, not its label.
        connect(row.type, &QComboBox::currentIndexChanged, this,
                [this, i, combo = row.type] { alarm(i)->type = combo->currentData().toInt(); });
        if (!inputs) {
            row.duration = spinFor("ALARMOUT", "duration");
            row.duration->setParent(body);
            row.duration->setAccessibleName(label + QStringLiteral(" duration"));
            grid->addWidget(row.duration, i + 1, 4);
            connect(row.duration, &QSpinBox::valueChanged, this,
                    [this, i](int v) { config_.alarmOut(i)->duration = v; });
        }
        rows_.push_back(row);
    }
    // Alarm rows fill 1 to count; the empty row after them takes the spare height. With 4 alarms
    // that is row 5.
    grid->setRowStretch(count + 1, 1);
    area->setWidget(body);
    layout->addWidget(area, 1);
}

DVR::Alarm* AlarmPage::alarm(int i) {
    if (inputs_) return config_.alarmIn(i);
    return config_.alarmOut(i);
}

// Both arguments are ignored: every row is refreshed on each call.
void AlarmPage::present(int, const QString&) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const DVR::Alarm* a = alarm(int(i));
        const Row& row = rows_[i];
        quietly(row.name, [&](QLineEdit* w) { w->setText(QString::fromStdString(a->name)); });
        quietly(row.enable, [&](QCheckBox* w) { w->setChecked(a->enable); });
        // A stored 0 selects N/O; any other value, such as 2, shows as N/C.
        quietly(row.type, [&](QComboBox* w) { w->setCurrentIndex(a->type == 0 ? 0 : 1); });
        // Only output rows were given a spin box, so the pointer decides whether a duration is
        // shown.
        if (row.duration) showValue(row.duration, config_.alarmOut(int(i))->duration);
    }
}

}  // namespace setup
