/*
 * Shows the selected server's alarm outputs as check buttons and its alarm inputs as coloured
 * labels. The states and counts live in `model_`: clicks and the setters change the model, then
 * `refresh()` brings the widgets into line with it. All buttons and labels are made once, up to
 * the model's maximum, and those beyond the server's counts are hidden. Captions are separate:
 * `setNames()` writes them straight to the widgets, and `refresh()` leaves them as they are.
 */
#include "events/AlarmOutputPane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace events {
namespace {

// The pane's fill, with white text.
const QColor kFill(44, 70, 112);

// Plain and checked buttons both have a 2px border, so switching does not change their size. The
// focus rule comes last and sets only the border colour, so a focused button that is on keeps its
// red fill.
const char* const kStyle =
    "QGroupBox { color: white; font-weight: bold; border: 1px solid rgb(96, 122, 166);"
    "  border-radius: 3px; margin-top: 1.3em; padding: 4px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
    "QPushButton { color: white; background: rgb(61, 93, 143); min-width: 34px;"
    "  min-height: 26px; border: 2px outset rgb(111, 139, 184); border-radius: 3px; }"
    "QPushButton:checked { background: rgb(200, 48, 36); border: 2px inset rgb(122, 31, 22); }"
    "QPushButton:focus { border-color: rgb(255, 210, 74); }";

// A label has no checked state for a selector to use, so `refresh()` swaps these two whole style
// sheets.
const char* const kInputOff =
    "color: rgb(200, 210, 228); background: rgb(33, 52, 86); border: 1px solid rgb(96, 122, 166);"
    "border-radius: 3px;";
const char* const kInputOn =
    "color: white; font-weight: bold; background: rgb(224, 59, 46);"
    "border: 1px solid rgb(255, 160, 150); border-radius: 3px;";

}  // namespace

AlarmOutputPane::AlarmOutputPane(AlarmPaneModel::SendOutput send,
                                 AlarmPaneModel::RequestStates request, QWidget* parent)
    : QWidget(parent), model_(std::move(send), std::move(request)) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kFill);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // fill would not appear.
    setAutoFillBackground(true);
    setStyleSheet(QLatin1String(kStyle));

    auto* layout = new QVBoxLayout(this);
    serverLabel_ = new QLabel(this);
    serverLabel_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    serverLabel_->setTextFormat(Qt::PlainText);  // a recorder's name
    layout->addWidget(serverLabel_);
    outGroup_ = new QGroupBox(QStringLiteral("Out"), this);
    outGroup_->setAccessibleName(QStringLiteral("Out"));
    // Two a row: room for the names the recorder's configuration gives them.
    auto* outLayout = new QGridLayout(outGroup_);
    for (int i = 0; i < AlarmPaneModel::kOutputs; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), outGroup_);
        button->setAccessibleName(button->text());
        button->setAccessibleDescription(QStringLiteral("Alarm output %1").arg(i + 1));
        button->setCheckable(true);
        // `clicked` rather than `toggled`: `setChecked()` in `refresh()` does not emit it, so
        // showing a state never counts as a click. Qt has already flipped the button by now, and
        // `refresh()` sets it back to whatever the model holds.
        connect(button, &QPushButton::clicked, this, [this, i] {
            model_.clickOutput(i);
            refresh();
        });
        // Row by row: index 5, captioned 6, goes to row 2, column 1.
        outLayout->addWidget(button, i / 2, i % 2);
        outputs_[size_t(i)] = button;
    }
    layout->addWidget(outGroup_);

    inGroup_ = new QGroupBox(QStringLiteral("In"), this);
    inGroup_->setAccessibleName(QStringLiteral("In"));
    auto* inLayout = new QGridLayout(inGroup_);
    for (int i = 0; i < AlarmPaneModel::kInputs; ++i) {
        auto* indicator = new QLabel(QString::number(i + 1), inGroup_);
        indicator->setAccessibleName(indicator->text());
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setMinimumSize(34, 24);
        inLayout->addWidget(indicator, i / 2, i % 2);
        inputs_[size_t(i)] = indicator;
    }
    layout->addWidget(inGroup_);
    layout->addStretch(1);
    refresh();
}

// Null for an index out of range; a button beyond the server's count is still returned, though
// hidden.
QPushButton* AlarmOutputPane::outputButton(int index) const {
    return index >= 0 && index < AlarmPaneModel::kOutputs ? outputs_[size_t(index)] : nullptr;
}

QLabel* AlarmOutputPane::inputIndicator(int index) const {
    return index >= 0 && index < AlarmPaneModel::kInputs ? inputs_[size_t(index)] : nullptr;
}

// `server` is the key given to the model, `name` only the text shown. The reason left by
// `clearServer()` is dropped here, so it cannot come back later.
void AlarmOutputPane::selectServer(const QString& server, bool hasCommand, int outputs,
                                   int inputs, const QString& name) {
    model_.selectServer(server.toStdString(), hasCommand, outputs, inputs);
    serverName_ = name;
    clearedWhy_.clear();
    refresh();
}

// Either list may be shorter than the number of widgets: a missing or blank name leaves just the
// number, and surplus names are ignored. The captions stay until the next call, also across a
// change of server.
void AlarmOutputPane::setNames(const QStringList& outputs, const QStringList& inputs) {
    auto caption = [](QWidget* w, int i, const QStringList& names) {
        const QString name = i < names.size() ? names[i].trimmed() : QString();
        // For index 2, " Door " becomes "3 Door". The number is filled in first, so a "%1" inside
        // a name stays as it is.
        const QString text = name.isEmpty() ? QString::number(i + 1) : QStringLiteral("%1 %2").arg(i + 1).arg(name);
        // Cut to 120 pixels in the widget's own font; the accessible name and the tool tip keep
        // the full text.
        const QString shown = w->fontMetrics().elidedText(text, Qt::ElideRight, 120);
        if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(shown);
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(shown);
        w->setAccessibleName(text);
        w->setToolTip(name.isEmpty() ? QString() : text);
    };
    for (int i = 0; i < AlarmPaneModel::kOutputs; ++i) caption(outputs_[size_t(i)], i, outputs);
    for (int i = 0; i < AlarmPaneModel::kInputs; ++i) caption(inputs_[size_t(i)], i, inputs);
}

// `why` stands in the server line until the next selection; when empty, the line reads "No server
// selected".
void AlarmOutputPane::clearServer(const QString& why) {
    model_.clearSelection();
    serverName_.clear();
    clearedWhy_ = why;
    refresh();
}

void AlarmOutputPane::setOutputState(const QString& server, int index, bool on) {
    // The server's key goes along with the state, and the widgets are touched only when the model
    // returns true.
    if (model_.setOutputState(server.toStdString(), index, on)) refresh();
}

void AlarmOutputPane::setInputState(const QString& server, int index, bool active) {
    if (model_.setInputState(server.toStdString(), index, active)) refresh();
}

void AlarmOutputPane::refresh() {
    for (int i = 0; i < AlarmPaneModel::kOutputs; ++i) {
        QPushButton* button = outputs_[size_t(i)];
        button->setVisible(i < model_.outputCount());
        button->setChecked(model_.output(i));
        // Says in words what the button otherwise shows by colour, for screen readers; it replaces
        // the description set in the constructor.
        button->setAccessibleDescription(
            QStringLiteral("Alarm output %1 %2").arg(i + 1).arg(model_.output(i) ? "on" : "off"));
    }
    for (int i = 0; i < AlarmPaneModel::kInputs; ++i) {
        QLabel* indicator = inputs_[size_t(i)];
        indicator->setVisible(i < model_.inputCount());
        const bool on = model_.input(i);
        indicator->setStyleSheet(QLatin1String(on ? kInputOn : kInputOff));
        indicator->setAccessibleDescription(
            QStringLiteral("Alarm input %1 %2").arg(i + 1).arg(on ? "active" : "inactive"));
    }
    // Picks the top line. A server with 4 outputs and no inputs shows its name; one with 0 and 0
    // shows "name: not connected"; without a server, or with an empty name, the reason or the
    // default text stays.
    const bool shown = model_.hasServer() && model_.outputCount() + model_.inputCount() > 0;
    QString line = clearedWhy_.isEmpty() ? QStringLiteral("No server selected") : clearedWhy_;
    if (shown && !serverName_.isEmpty())
        line = serverName_;
    else if (model_.hasServer() && !serverName_.isEmpty())
        line = QStringLiteral("%1: not connected").arg(serverName_);
    serverLabel_->setText(line);
    serverLabel_->setAccessibleName(line);
    // The whole group goes when its count is 0, so no empty titled box is left: 4 outputs and 0
    // inputs show only "Out".
    outGroup_->setVisible(model_.outputCount() > 0);
    inGroup_->setVisible(model_.inputCount() > 0);
}

}  // namespace events
