#pragma once

#include <QHash>
#include <QWidget>

#include "events/PtzPad.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace events {

// The PTZ dock's content: the eight directions and stop, zoom, focus and iris,
// the speed, presets and tours for the camera of the selected video pane.
//
// Direction, zoom, focus and iris buttons act while held: the press sends the
// move and the release sends a stop. Presses and releases are taken from the
// buttons' own mouse and key events (an event filter), so Space on a focused
// button holds it like the mouse does, and the arrow keys move the camera
// while they are held whenever a button of the pad has the focus. Should the
// release never come — a modal box opens, the focus goes elsewhere, the pane
// is hidden, the application is deactivated — the pad sends the stop at once.
//
// The user-interface thread only.
class PtzPane : public QWidget {
    Q_OBJECT

  public:
    // `target` names the camera to drive (none without a selected pane or
    // map video window of a connected recorder); `send` passes a request to
    // ServerSession::ptzMove of the target's recorder.
    PtzPane(PtzPad::TargetHook target, PtzPad::SendHook send, QWidget* parent = nullptr);

    const PtzPad& pad() const { return pad_; }
    QAbstractButton* button(PtzControl control) const;
    QComboBox* presetBox() const { return preset_; }
    QComboBox* tourBox() const { return tour_; }
    QLineEdit* speedText() const { return speed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void releaseLost();
    void showSpeed();
    // The direction an arrow key moves in; false for other keys.
    static bool arrowControl(int key, PtzControl* control);

    PtzPad pad_;
    QHash<QObject*, PtzControl> controls_;  // every button of the pad
    QHash<int, QAbstractButton*> buttons_;  // by control
    std::optional<int> heldKey_;            // the arrow key being held
    QComboBox* preset_ = nullptr;
    QComboBox* tour_ = nullptr;
    QLineEdit* speed_ = nullptr;
};

}  // namespace events
