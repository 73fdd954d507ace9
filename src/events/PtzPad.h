#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace events {

// The controls of the PTZ pad.
enum class PtzControl {
    UpLeft,
    Up,
    UpRight,
    Left,
    Stop,
    Right,
    DownLeft,
    Down,
    DownRight,
    ZoomIn,
    ZoomOut,
    FocusIn,
    FocusOut,
    IrisIn,
    IrisOut,
    SpeedDown,
    SpeedUp,
    PresetSet,
    PresetDelete,
    PresetGoto,
    TourStart,
    TourStart2,
};

// How a control acts.
enum class PtzAction {
    Held,    // moves while pressed, stops on release
    Speed,   // changes the speed on press; the release stops
    Preset,  // on click, with the number of the preset box
    Tour,    // on click, with the seconds of the tour box
};

struct PtzControlInfo {
    PtzControl control;
    const char* caption;  // the visible text
    const char* group;    // the caption of the group it sits in ("ZOOM", ...), or ""
    uint8_t command;      // the PTZ command code (0 for the speed buttons)
    PtzAction action;
};

// Every control in pad order, and one control's entry.
const std::vector<PtzControlInfo>& ptzControls();
const PtzControlInfo& ptzControl(PtzControl control);

// The entries of the tour and preset boxes ("1 sec" .. "30 sec"; "1" .. "128").
const std::vector<std::string>& ptzTourEntries();
std::vector<std::string> ptzPresetEntries();

// The PTZ pad's logic without its window.
//
// A held control sends its move when pressed and a stop when released. The
// move goes to the camera the target hook names at that moment; the pad
// remembers it, and the stop goes to that same camera even if the selection
// changed meanwhile. A release that never comes (a modal box opened, the focus
// went elsewhere, the pane was hidden, the application was deactivated) is
// reported with releaseLost(), which stops a move still running: the camera
// never keeps moving on its own.
//
// Each request goes out through the send hook as (target, command, value,
// speed); the owner passes it to ServerSession::ptzMove of the target's
// server, which writes the messages (a stop first, and so on).
//
// The user-interface thread only.
class PtzPad {
  public:
    static constexpr int kDefaultSpeed = 60;
    static constexpr int kMinSpeed = 10;
    static constexpr int kMaxSpeed = 100;
    static constexpr uint8_t kStop = 1;

    struct Target {
        std::string server;  // the owner's name for the camera's recorder
        int channel = -1;    // 0-based
        bool operator==(const Target&) const = default;
    };
    // The camera the pad drives now; none when no pane or map window shows a
    // camera whose recorder is connected.
    using TargetHook = std::function<std::optional<Target>()>;
    // True when the requests were written.
    using SendHook =
        std::function<bool(const Target&, uint8_t command, uint8_t value, uint8_t speed)>;

    PtzPad(TargetHook target, SendHook send);

    int speed() const { return speed_; }
    // "x6" for speed 60.
    std::string speedText() const;

    // A held control pressed: its move; a speed control: the speed changes.
    // Preset and tour controls act on click() instead and ignore press.
    void press(PtzControl control);
    // The release of a held or speed control: one stop (to the camera that
    // is moving, or else to the current target).
    void release(PtzControl control);
    // A preset or tour control clicked with the text of its box's chosen
    // entry; the value is the decimal number at the start of the text. An
    // empty text (nothing chosen) does nothing.
    void click(PtzControl control, const std::string& boxText);
    // The release of whatever is held will not come: stop it now. Nothing
    // happens when nothing is held.
    void releaseLost();

    bool isHeld() const { return held_.has_value(); }
    std::optional<PtzControl> heldControl() const { return held_; }

  private:
    bool send(const Target& target, uint8_t command, uint8_t value);
    void stopHeld();

    TargetHook target_;
    SendHook send_;
    int speed_ = kDefaultSpeed;
    std::optional<PtzControl> held_;    // the held control whose release is awaited
    std::optional<Target> heldTarget_;  // where its move went
};

}  // namespace events
