/*
 * Builds the camera control panel and turns the mouse, key, focus and visibility events of its
 * buttons into calls on pad_, which decides what to send. Moves, lens and speed buttons are driven
 * from eventFilter, while presets and tours go through click signals wired in the constructor. A
 * hold has one owner at a time: heldKey_ is set while an arrow key owns it and empty while the
 * mouse or Space does, and a release counts for its own kind of hold. Losing focus, activation or
 * visibility ends up in releaseLost.
 */
#include "events/PtzPane.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace events {

// The order here matters: the click connections look up buttons_ and capture the combo boxes, and
// showSpeed writes to speed_, so these widgets must exist first. Qt's parent links own the
// widgets; the members are plain pointers to them.
PtzPane::PtzPane(PtzPad::TargetHook target, PtzPad::SendHook send, QWidget* parent)
    : QWidget(parent), pad_(std::move(target), std::move(send)) {
    // Narrow paddings: every caption shows in a dock column of 300 pixels.
    setStyleSheet(QStringLiteral("QPushButton { padding: 2px 3px; }"));
    // Creates a button and enters it in both maps, control to button and button to control. A
    // button made without this helper would be ignored by eventFilter and would not count as part
    // of the pad when the focus moves.
    auto makeButton = [this](PtzControl control, QWidget* parent) {
        const PtzControlInfo& info = ptzControl(control);
        auto* button = new QPushButton(QString::fromLatin1(info.caption), parent);
        button->setAccessibleName(button->text());
        // An empty group string tests false here, so a button without a group gets no description.
        // For the others it tells equal captions apart, since several buttons share "+" or "-".
        if (*info.group)
            button->setAccessibleDescription(
                QStringLiteral("%1 %2").arg(QLatin1String(info.group), button->text()));
        button->setFocusPolicy(Qt::StrongFocus);
        // In a dialog, an auto-default button would take the Enter key as a click.
        button->setAutoDefault(false);
        button->setMinimumSize(36, 28);
        // "+" and "-" of the speed and the lens stay small.
        if (info.action == PtzAction::Speed || (info.action == PtzAction::Held && *info.group))
            button->setMaximumWidth(44);
        buttons_.insert(int(control), button);
        controls_.insert(button, control);
        button->installEventFilter(this);
        return button;
    };

    auto* layout = new QVBoxLayout(this);

    // The eight directions around stop.
    auto* moves = new QGroupBox(QStringLiteral("PTZ"), this);
    auto* grid = new QGridLayout(moves);
    const PtzControl pad[3][3] = {{PtzControl::UpLeft, PtzControl::Up, PtzControl::UpRight},
                                  {PtzControl::Left, PtzControl::Stop, PtzControl::Right},
                                  {PtzControl::DownLeft, PtzControl::Down, PtzControl::DownRight}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(makeButton(pad[r][c], moves), r, c);

    // Zoom, focus and iris, each "+" and "-".
    auto* lens = new QGridLayout();
    const struct {
        const char* caption;
        PtzControl plus, minus;
    } rows[] = {{"ZOOM", PtzControl::ZoomIn, PtzControl::ZoomOut},
                {"FOCUS", PtzControl::FocusIn, PtzControl::FocusOut},
                {"IRIS", PtzControl::IrisIn, PtzControl::IrisOut}};
    for (int r = 0; r < 3; ++r) {
        lens->addWidget(new QLabel(QLatin1String(rows[r].caption), moves), r, 0);
        lens->addWidget(makeButton(rows[r].plus, moves), r, 1);
        lens->addWidget(makeButton(rows[r].minus, moves), r, 2);
    }
    // The lens rows take one cell that spans the three rows of the direction grid, in the fourth
    // column.
    grid->addLayout(lens, 0, 3, 3, 1);
    grid->setColumnMinimumWidth(3, 8);
    layout->addWidget(moves);

    // Speed: "-", the "x%d" text, "+".
    auto* speedRow = new QHBoxLayout();
    auto* speedCaption = new QLabel(QStringLiteral("SPEED"), this);
    speedRow->addWidget(speedCaption);
    speedRow->addWidget(makeButton(PtzControl::SpeedDown, this));
    speed_ = new QLineEdit(this);
    speed_->setReadOnly(true);
    speed_->setAlignment(Qt::AlignCenter);
    speed_->setFixedWidth(48);
    speed_->setAccessibleName(QStringLiteral("SPEED"));
    // Clicking or tabbing must not bring the focus here: it would leave the pad's buttons and end
    // a move held by an arrow key.
    speed_->setFocusPolicy(Qt::NoFocus);
    speedCaption->setBuddy(speed_);
    speedRow->addWidget(speed_);
    speedRow->addWidget(makeButton(PtzControl::SpeedUp, this));
    speedRow->addStretch(1);
    layout->addLayout(speedRow);

    // Presets and tours act on click, with the number of their box.
    auto* boxes = new QGridLayout();
    auto* presetCaption = new QLabel(QStringLiteral("PRESET"), this);
    preset_ = new QComboBox(this);
    preset_->setAccessibleName(QStringLiteral("PRESET"));
    for (const std::string& e : ptzPresetEntries())
        preset_->addItem(QString::fromStdString(e));
    presetCaption->setBuddy(preset_);
    boxes->addWidget(presetCaption, 0, 0);
    boxes->addWidget(preset_, 0, 1);
    boxes->addWidget(makeButton(PtzControl::PresetSet, this), 0, 2);
    boxes->addWidget(makeButton(PtzControl::PresetDelete, this), 0, 3);
    boxes->addWidget(makeButton(PtzControl::PresetGoto, this), 0, 4);
    auto* tourCaption = new QLabel(QStringLiteral("TOUR"), this);
    tour_ = new QComboBox(this);
    tour_->setAccessibleName(QStringLiteral("TOUR"));
    for (const std::string& e : ptzTourEntries())
        tour_->addItem(QString::fromStdString(e));
    tourCaption->setBuddy(tour_);
    boxes->addWidget(tourCaption, 1, 0);
    boxes->addWidget(tour_, 1, 1);
    // Both read "START" (the recorder's own captions); a screen reader tells
    // them apart.
    QPushButton* tourStart = makeButton(PtzControl::TourStart, this);
    tourStart->setAccessibleName(QStringLiteral("Start tour"));
    QPushButton* tourStop = makeButton(PtzControl::TourStart2, this);
    tourStop->setAccessibleName(QStringLiteral("Stop tour"));
    boxes->addWidget(tourStart, 1, 2);
    boxes->addWidget(tourStop, 1, 3);
    layout->addLayout(boxes);
    layout->addStretch(1);

    for (PtzControl control :
         {PtzControl::PresetSet, PtzControl::PresetDelete, PtzControl::PresetGoto,
          PtzControl::TourStart, PtzControl::TourStart2}) {
        // The box is chosen once, while connecting; its text is read at the click, so the current
        // selection counts. A box with no selection passes an empty string.
        QComboBox* box = ptzControl(control).action == PtzAction::Preset ? preset_ : tour_;
        connect(buttons_.value(int(control)), &QAbstractButton::clicked, this,
                [this, control, box] {
                    pad_.click(control, box->currentIndex() < 0 ? std::string()
                                                                : box->currentText().toStdString());
                });
    }

    // A move whose release will not come ends with a stop.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus changes without a hold are of no interest, and this slot runs for those of the
        // whole application.
        if (!pad_.isHeld()) return;
        // Held by an arrow key: the focus must stay on the pad's buttons;
        // held by the mouse or Space: on the held button.
        QObject* held = nullptr;
        if (!heldKey_ && pad_.heldControl()) held = buttons_.value(int(*pad_.heldControl()));
        // With Right held by the keyboard, going from one pad button to another keeps the move,
        // but going to the preset box ends it, as the box is not in controls_. A null `now`, when
        // no widget has the focus, ends both kinds of hold.
        const bool kept = heldKey_ ? now && controls_.contains(now) : now && now == held;
        if (!kept) releaseLost();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) releaseLost();
            });
    showSpeed();
}

// Null for a control that has no button in this pane.
QAbstractButton* PtzPane::button(PtzControl control) const {
    return buttons_.value(int(control));
}

void PtzPane::showSpeed() {
    speed_->setText(QString::fromStdString(pad_.speedText()));
}

// Forgetting the key first means that a key release arriving later no longer matches heldKey_ and
// is not passed on as a second release.
void PtzPane::releaseLost() {
    heldKey_.reset();
    pad_.releaseLost();
    // A button that Qt still shows pressed is let go, without a click.
    for (QAbstractButton* b : buttons_)
        if (b->isDown()) b->setDown(false);
}

// Writes *control only when it returns true, so the caller must not read it otherwise.
bool PtzPane::arrowControl(int key, PtzControl* control) {
    switch (key) {
        case Qt::Key_Up:
            *control = PtzControl::Up;
            return true;
        case Qt::Key_Down:
            *control = PtzControl::Down;
            return true;
        case Qt::Key_Left:
            *control = PtzControl::Left;
            return true;
        case Qt::Key_Right:
            *control = PtzControl::Right;
            return true;
    }
    return false;
}

// Returning true swallows the event. The mouse and Space cases go on to the base class instead, so
// the button still gets the event and draws itself pressed.
bool PtzPane::eventFilter(QObject* watched, QEvent* event) {
    const auto found = controls_.constFind(watched);
    if (found == controls_.constEnd()) return QWidget::eventFilter(watched, event);
    const PtzControl control = *found;
    const PtzAction action = ptzControl(control).action;
    // Presets and tours act on their clicks; only the arrows are taken here.
    const bool held = action == PtzAction::Held || action == PtzAction::Speed;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second press of a quick pair as a double click, not as a press. Without
        // this case, that press would not start a move.
        case QEvent::MouseButtonDblClick:
            if (held && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The mouse takes over from an arrow key. If Up is held and a zoom button is then
                // pressed, letting Up go no longer matches and the zoom runs until the mouse is
                // released.
                heldKey_.reset();
                pad_.press(control);
                showSpeed();
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release is passed on only while something is held and no arrow key owns it; the
            // hold may already have been ended by releaseLost.
            if (held && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                pad_.isHeld() && !heldKey_)
                pad_.release(control);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool press = event->type() == QEvent::KeyPress;
            PtzControl arrow;
            if (arrowControl(key->key(), &arrow)) {
                // Held arrows repeat; only the first press and the last
                // release count. The event goes no further: the arrows do not
                // move the focus inside the pad.
                if (key->isAutoRepeat()) return true;
                // A second arrow is swallowed during a hold. With Up held, pressing and releasing
                // Left changes nothing, because Left differs from heldKey_; releasing Up ends the
                // move.
                if (press && !pad_.isHeld()) {
                    heldKey_ = key->key();
                    pad_.press(arrow);
                } else if (!press && heldKey_ == key->key()) {
                    heldKey_.reset();
                    pad_.release(arrow);
                }
                return true;
            }
            // Space is left to the button itself for presets and tours, where it results in an
            // ordinary click. Repeats are skipped so that one long press counts once.
            if (held && key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
                if (press && !pad_.isHeld()) {
                    pad_.press(control);
                    showSpeed();
                } else if (!press && pad_.isHeld() && !heldKey_) {
                    pad_.release(control);
                }
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void PtzPane::hideEvent(QHideEvent* event) {
    releaseLost();
    QWidget::hideEvent(event);
}

}  // namespace events
